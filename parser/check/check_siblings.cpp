// The grammar checker's level passes: the nodes one word is matched against
// (a list with its subtrees flattened, as the search sees it), compared with
// each other by sorting, not in pairs; and subtrees that can be entered
// again before a word matched, sought inside the strongly connected parts
// of the lists a search enters before a word, not below every list.
// May call: the output services; it names the node types' operations only
// to recognise their rows.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "check/check_private.h"

namespace {

struct Key {
    const char *text;
    int32_t position;  // in the flattened level
    int32_t index;
    int32_t first;  // the first earlier keyword accepting its words
};

int compare(int32_t a, int32_t b) { return (a > b) - (a < b); }

// By text without case, then with it, then by position.
int by_text(const void *a, const void *b) {
    const Key *x = static_cast<const Key *>(a);
    const Key *y = static_cast<const Key *>(b);
    int d = strcasecmp(x->text, y->text);
    if (d == 0)
        d = strcmp(x->text, y->text);
    return d != 0 ? d : compare(x->position, y->position);
}

int by_first(const void *a, const void *b) {
    const Key *x = static_cast<const Key *>(a);
    const Key *y = static_cast<const Key *>(b);
    int d = compare(x->first, y->first);
    return d != 0 ? d : compare(x->position, y->position);
}

const parser_keyword_node_t *keyword(const Checker &c, int32_t index) {
    return reinterpret_cast<const parser_keyword_node_t *>(c.nodes[index].node);
}

void finding(Checker &c, int severity, int32_t index, const char *sentence) {
    if ((c.nodes[index].flags & kCheckSiblingReported) != 0)
        return;
    c.nodes[index].flags |= kCheckSiblingReported;
    check_report(c, severity, index, sentence);
}

// The nodes of the level headed by head, subtrees entered in place as the
// search enters them (at most PARSER_STACK_DEPTH deep, each subtree list
// once per descent path); returns how many were stored in out.
int32_t flatten(const Checker &c, int32_t head, int32_t *out, int32_t room) {
    int32_t from[PARSER_STACK_DEPTH];
    int depth = 0;
    int32_t stored = 0;
    for (int32_t i = head;;) {
        while (i == kCheckNone && depth > 0)
            i = c.nodes[from[--depth]].alt;
        if (i == kCheckNone || stored == room)
            return stored;
        const CheckNode &n = c.nodes[i];
        if (n.kind != kCheckSubtree) {
            out[stored++] = i;
        } else if (n.inner != kCheckNone && depth < PARSER_STACK_DEPTH) {
            bool entered = false;
            for (int d = 0; d < depth; d++)
                entered |= c.nodes[from[d]].inner == n.inner;
            if (!entered) {
                from[depth++] = i;
                i = n.inner;
                continue;
            }
        }
        i = n.alt;
    }
}

// A number's range, in one unsigned order for all three kinds.
struct Range {
    uint64_t key;  // sorted by: its highest value inverted, then its lowest
    uint64_t min;
    int32_t position;
    int32_t rank;  // of the highest value, from the highest
};

// Scratch arrays of one level, grown to the widest.
struct Scratch {
    Key *keys = nullptr;
    int32_t key_room = 0;
    Range *ranges = nullptr;
    int32_t range_room = 0;
    struct Lowest *cells = nullptr;
    int32_t cell_room = 0;
};

// Two keywords accept the same words when their texts are equal, or equal
// but for letter case while either ignores case (then every word of one is
// a word of the other).  Among keywords whose texts differ only in case,
// one is reported at the first earlier one accepting its words: with its
// own text, any that ignores case or, when it ignores case, any.  Reports
// come in the order of the pairs (earlier, later) of such keywords.
void report_same_words(Checker &c, Key *group, int32_t n) {
    int32_t lowest = INT32_MAX;
    int32_t lowest_ignoring = INT32_MAX;
    for (int32_t k = 0; k < n; k++) {
        if (group[k].position < lowest)
            lowest = group[k].position;
        if (keyword(c, group[k].index)->ignore_case &&
            group[k].position < lowest_ignoring)
            lowest_ignoring = group[k].position;
    }
    int32_t same_text = 0;  // the first of the keywords with this text
    for (int32_t k = 0; k < n; k++) {
        Key &key = group[k];
        if (strcmp(key.text, group[same_text].text) != 0)
            same_text = k;
        int32_t first = keyword(c, key.index)->ignore_case
                            ? lowest
                            : (group[same_text].position < lowest_ignoring
                                   ? group[same_text].position
                                   : lowest_ignoring);
        key.first = first < key.position ? first : INT32_MAX;
    }
    qsort(group, static_cast<size_t>(n), sizeof(Key), by_first);
    for (int32_t k = 0; k < n && group[k].first != INT32_MAX; k++)
        finding(c, PARSER_CHECK_ERROR, group[k].index,
                "Another keyword at this level accepts the same words, so "
                "typed in full only the first is chosen and abbreviated "
                "neither is.");
}

bool compare_keywords(Checker &c, const int32_t *level, int32_t count,
                      Scratch &s) {
    int32_t n = 0;
    for (int32_t p = 0; p < count; p++) {
        if (!check_usable(c.nodes[level[p]], kCheckKeyword))
            continue;
        if (!check_grow(reinterpret_cast<void **>(&s.keys), &s.key_room, n + 1,
                        sizeof(Key)))
            return false;
        s.keys[n++] = Key{keyword(c, level[p])->keyword, p, level[p], 0};
    }
    if (n < 2)
        return true;
    qsort(s.keys, static_cast<size_t>(n), sizeof(Key), by_text);
    for (int32_t a = 0, b = 0; a < n; a = b) {
        for (b = a + 1;
             b < n && strcasecmp(s.keys[a].text, s.keys[b].text) == 0;)
            b++;
        if (b - a > 1)
            report_same_words(c, s.keys + a, b - a);
    }
    return true;
}

int by_key(const void *a, const void *b) {
    uint64_t x = static_cast<const Range *>(a)->key;
    uint64_t y = static_cast<const Range *>(b)->key;
    return (x > y) - (x < y);
}

// The node at a position of the level (a reported one is stored inverted).
int32_t at(const int32_t *level, int32_t position) {
    return level[position] < 0 ? ~level[position] : level[position];
}

// The lowest position of a set, and the lowest of another node than its
// (INT32_MAX: none).
struct Lowest {
    int32_t first = INT32_MAX;
    int32_t other = INT32_MAX;
};

void keep_lowest(const int32_t *level, Lowest &l, int32_t p) {
    if (p == INT32_MAX)
        return;
    bool same = l.first != INT32_MAX && at(level, l.first) == at(level, p);
    if (p < l.first) {
        if (!same)
            l.other = l.first;
        l.first = p;
    } else if (!same && p < l.other) {
        l.other = p;
    }
}

// A tree over the ranks of the numbers' highest values (rank 0 the
// highest), each entry the Lowest of the positions entered at its ranks.
void tree_add(const int32_t *level, Lowest *tree, int32_t n, const Range &r) {
    for (int32_t i = r.rank + 1; i <= n; i += i & -i)
        keep_lowest(level, tree[i], r.position);
}

// Whether a position below r's of another node was entered at a rank up to
// r's (a highest value at or above r's).
bool tree_covers(const int32_t *level, const Lowest *tree, const Range &r) {
    Lowest l;
    for (int32_t i = r.rank + 1; i > 0; i -= i & -i) {
        keep_lowest(level, l, tree[i].first);
        keep_lowest(level, l, tree[i].other);
    }
    int32_t p = r.position;
    bool mine = l.first != INT32_MAX && at(level, l.first) == at(level, p);
    return (mine ? l.other : l.first) < p;
}

template <typename T>
bool range_of(const parser_node_t *node, uint64_t bias, Range *r) {
    const T *n = reinterpret_cast<const T *>(node);
    if (n->min > n->max)
        return false;  // covers nothing and is covered by nothing
    r->min = static_cast<uint64_t>(n->min) ^ bias;
    r->key = ~(static_cast<uint64_t>(n->max) ^ bias);
    return true;
}

bool range_of(const CheckNode &n, CheckKind kind, Range *r) {
    if (!check_usable(n, kind))
        return false;
    switch (kind) {
    case kCheckUnsigned:
        return range_of<parser_unsigned_number_node_t>(n.node, 0, r);
    case kCheckSigned:
        return range_of<parser_signed_number_node_t>(n.node, uint64_t{1} << 63,
                                                     r);
    default:
        return range_of<parser_address_node_t>(n.node, 0, r);
    }
}

// Marks (inverts) each number of the kind whose whole range an earlier
// number of another node covers: the numbers from the lowest min up, those
// with one min entered together into a tree by the rank of their max that
// keeps the lowest two positions of different nodes at or above a max.
bool mark_hidden(Checker &c, int32_t *level, int32_t count, CheckKind kind,
                 Scratch &s) {
    int32_t n = 0;
    for (int32_t p = 0; p < count; p++) {
        if (!check_grow(reinterpret_cast<void **>(&s.ranges), &s.range_room,
                        n + 1, sizeof(Range)))
            return false;
        if (range_of(c.nodes[at(level, p)], kind, &s.ranges[n]))
            s.ranges[n++].position = p;
    }
    if (n < 2)
        return true;  // one number hides none
    if (!check_grow(reinterpret_cast<void **>(&s.cells), &s.cell_room, n + 1,
                    sizeof(Lowest)))
        return false;
    Range *r = s.ranges;
    qsort(r, static_cast<size_t>(n), sizeof(Range), by_key);
    for (int32_t k = 0; k < n; k++)
        r[k].rank = k > 0 && r[k].key == r[k - 1].key ? r[k - 1].rank : k;
    for (int32_t k = 0; k < n; k++)
        r[k].key = r[k].min;
    qsort(r, static_cast<size_t>(n), sizeof(Range), by_key);
    for (int32_t k = 0; k <= n; k++)
        s.cells[k] = Lowest{};
    for (int32_t a = 0, b = 0; a < n; a = b) {
        for (; b < n && r[b].key == r[a].key; b++)
            tree_add(level, s.cells, n, r[b]);
        for (int32_t k = a; k < b; k++)
            if (tree_covers(level, s.cells, r[k]))
                level[r[k].position] = ~at(level, r[k].position);
    }
    return true;
}

// A number whose whole range an earlier number of the same kind accepts is
// never chosen (the first exact match wins); two strings make every word
// ambiguous.  Reported in the order of the level.
bool compare_values(Checker &c, int32_t *level, int32_t count, Scratch &s) {
    static const CheckKind kNumbers[] = {kCheckUnsigned, kCheckSigned,
                                         kCheckAddress};
    for (CheckKind kind : kNumbers)
        if (!mark_hidden(c, level, count, kind, s))
            return false;
    int32_t first_string = kCheckNone;
    bool other_string = false;
    for (int32_t p = 0; p < count; p++) {
        int32_t i = at(level, p);
        if (level[p] < 0) {
            finding(c, PARSER_CHECK_WARNING, i,
                    "An earlier number at this level accepts every value of "
                    "this one, so it is never chosen.");
            continue;
        }
        if (!check_usable(c.nodes[i], kCheckString))
            continue;
        if (first_string != kCheckNone && (i != first_string || other_string))
            finding(c, PARSER_CHECK_WARNING, i,
                    "Another <word> at this level takes every word as "
                    "well, so each word is ambiguous.");
        if (first_string == kCheckNone)
            first_string = i;
        other_string |= i != first_string;
    }
    return true;
}

}  // namespace

void check_siblings(Checker &c) {
    int32_t room = 2 * c.count + 2;
    Scratch s;
    bool ok = true;
    for (int32_t h = 0; ok && h < c.count; h++) {
        const CheckNode &n = c.nodes[h];
        if ((n.flags & kCheckDriverList) == 0)
            continue;
        if (n.node->type == PARSER_NODE_DYNAMIC) {
            // The driver asks a dynamic head alone.
            if (n.alt != kCheckNone)
                finding(c, PARSER_CHECK_WARNING, n.alt,
                        "A dynamic node heads this list, so this node and "
                        "the ones after it are never tried.");
            continue;
        }
        // A level of one subtree node alone is its subtree's list: the
        // same nodes for every such node of that list, compared once.
        if (n.kind == kCheckSubtree && n.alt == kCheckNone &&
            n.inner != kCheckNone) {
            if (check_has(c, n.inner, kCheckLevelCompared))
                continue;
            c.nodes[n.inner].flags |= kCheckLevelCompared;
        }
        int32_t count = flatten(c, h, c.work, room);
        ok = compare_keywords(c, c.work, count, s) &&
             compare_values(c, c.work, count, s);
    }
    free(s.keys);
    free(s.ranges);
    free(s.cells);
    if (!ok)
        check_out_of_memory(c);
}

namespace {

constexpr int32_t kMany = -2;  // more than one subtree node leads there

// The lists a search enters before a word matches: from each node its
// alternative and, from a subtree node (with `plain` only one without a
// loop check), its subtree's list, returned here.
int32_t entered(const Checker &c, int32_t i, bool plain) {
    const CheckNode &n = c.nodes[i];
    const auto *sub = reinterpret_cast<const parser_subtree_node_t *>(n.node);
    if (n.kind != kCheckSubtree || n.inner == kCheckNone ||
        (plain && sub->loop_check != 0))
        return kCheckNone;
    return n.inner;
}

// The strongly connected parts of that graph, once with every subtree node
// ([0]) and once with those without a loop check ([1]); a list leads back
// into itself only inside its part, so each search below stays in it.
struct Cycles {
    int32_t *part[2];  // first node of each node's part that was finished
    int32_t *into[2];  // for a list: the one subtree node of its part that
                       // leads into it, kCheckNone or kMany
    int32_t *memo;     // scratch: what a node's alternatives hold
    int32_t *work;     // the checker's scratch array
};

// Tarjan's search without recursion: for each open call its node and the
// edge it tries next (0 the alternative, 1 the subtree's list).  num holds
// the order in which nodes were met (INT32_MAX once their part is
// finished), part a node's lowest reach while it is open.
struct Call {
    int32_t node;
    int32_t edge;
};

struct Parts {
    int32_t *part;
    int32_t *num;
    Call *calls;
    int32_t *stack;
    int32_t met;
    int32_t open;   // entries in stack
    int32_t depth;  // open calls
};

void enter(Parts &t, int32_t v) {
    t.num[v] = t.part[v] = ++t.met;
    t.stack[t.open++] = v;
    t.calls[t.depth++] = Call{v, 0};
}

// Closes the call of u: its part is finished at the part's first node,
// else the node that called it reaches as low.
void leave(Parts &t, int32_t u) {
    t.depth--;
    if (t.part[u] != t.num[u]) {
        int32_t &up = t.part[t.calls[t.depth - 1].node];
        up = t.part[u] < up ? t.part[u] : up;
        return;
    }
    for (int32_t x = kCheckNone; x != u;) {
        x = t.stack[--t.open];
        t.part[x] = u;
        t.num[x] = INT32_MAX;
    }
}

void find_parts(Checker &c, bool plain, Parts &t) {
    memset(t.num, 0, static_cast<size_t>(c.count) * sizeof(int32_t));
    for (int32_t r = 0; r < c.count; r++) {
        if (t.num[r] == 0)
            enter(t, r);
        while (t.depth > 0) {
            Call &call = t.calls[t.depth - 1];
            int32_t u = call.node;
            if (call.edge == 2) {
                leave(t, u);
                continue;
            }
            int32_t w =
                call.edge++ == 0 ? c.nodes[u].alt : entered(c, u, plain);
            if (w != kCheckNone && t.num[w] == 0)
                enter(t, w);
            else if (w != kCheckNone && t.num[w] < t.part[u])
                t.part[u] = t.num[w];  // on the stack: u's part goes on
        }
    }
}

// Walks the lists of head's part that the list of `head` leads into
// through subtree nodes (with `plain`, those without a loop check), each
// list once, in the order of a search of the whole grammar.  With `out`,
// stores there `head` and every list met first as a subtree's list (not
// as the rest of another one) and returns how many; without, returns the
// first subtree node met that leads back into `head`, or kCheckNone.
int32_t search(Checker &c, const Cycles &cy, int32_t head, bool plain,
               int32_t *out) {
    const int32_t *part = cy.part[plain];
    int32_t *stack = out != nullptr ? cy.work + c.count + 1 : cy.work;
    uint32_t stamp = ++c.stamp;
    int32_t depth = 0;
    int32_t count = 0;
    stack[depth++] = head;
    c.nodes[head].stamp = stamp;
    if (out != nullptr)
        out[count++] = head;
    while (depth > 0) {
        int32_t first = stack[--depth];
        // A list or node outside the part leads nowhere back into it.
        for (int32_t i = first; i != kCheckNone && part[i] == part[head];
             i = c.nodes[i].alt) {
            CheckNode &n = c.nodes[i];
            if (i != first && n.stamp == stamp)
                break;  // the rest of this list was walked
            n.stamp = stamp;
            int32_t inner = entered(c, i, plain);
            if (inner == kCheckNone || part[inner] != part[head])
                continue;
            if (out == nullptr && inner == head)
                return i;
            if (c.nodes[inner].stamp != stamp) {
                c.nodes[inner].stamp = stamp;
                stack[depth++] = inner;
                if (out != nullptr)
                    out[count++] = inner;
            }
        }
    }
    return out != nullptr ? count : kCheckNone;
}

// The subtree node through which the list of `head` leads back into it,
// through subtree nodes alone (without plain, loop-checked ones included),
// or kCheckNone: the first one a search meets, which only a search finds when
// more than one leads there.
int32_t find_reentry(Checker &c, const Cycles &cy, int32_t head, bool plain) {
    int32_t found = cy.into[plain][head];
    return found != kMany ? found : search(c, cy, head, plain, nullptr);
}

// When the lists of a cycle hold more subtree nodes leading around it than
// there are lists, the ways around it multiply with every turn: a walk
// down to the depth limit, or a search down to the full stack, then takes
// time that grows exponentially.  The first such node is reported.  Each
// list's nodes are counted once for every list that they end, as the rest
// of its alternatives, through the count of what follows each node.
void check_branching(Checker &c, const Cycles &cy, int32_t head) {
    int32_t part = cy.part[0][head];
    if ((c.nodes[part].flags & kCheckCycleChecked) != 0)
        return;  // the answer of another list of the part
    if ((c.nodes[part].flags & kCheckBranchy) == 0)
        c.nodes[part].flags |= kCheckCycleChecked;
    // The lists that lead back into the list of `head` and that it leads
    // into: its part's.
    int32_t *lists = cy.work + 2 * static_cast<ptrdiff_t>(c.count) + 2;
    int32_t count = search(c, cy, head, false, lists);
    for (int32_t k = 0; k < count; k++)
        c.nodes[lists[k]].flags |= kCheckInCycle;
    int32_t *path = cy.work + c.count + 1;  // the search's stack, done
    uint32_t stamp = ++c.stamp;
    int64_t ways = 0;
    int32_t first = kCheckNone;
    for (int32_t k = 0; k < count; k++) {
        int32_t depth = 0;
        int32_t i = lists[k];
        for (; i != kCheckNone && cy.part[0][i] == part &&
               c.nodes[i].stamp != stamp;
             i = c.nodes[i].alt)
            path[depth++] = i;
        int32_t ahead =
            i != kCheckNone && c.nodes[i].stamp == stamp ? cy.memo[i] : 0;
        while (depth > 0) {
            int32_t j = path[--depth];
            if (check_has(c, entered(c, j, false), kCheckInCycle)) {
                ahead++;
                first = first == kCheckNone || j < first ? j : first;
            }
            cy.memo[j] = ahead;
            c.nodes[j].stamp = stamp;
        }
        ways += ahead;
    }
    for (int32_t k = 0; k < count; k++)
        c.nodes[lists[k]].flags &= ~kCheckInCycle;
    if (ways <= count || (c.nodes[first].flags & kCheckBranchReported) != 0)
        return;
    c.nodes[first].flags |= kCheckBranchReported;
    check_report(
        c, PARSER_CHECK_ERROR, first,
        "This subtree can be entered again before a word is matched "
        "through more than one subtree node, so matching, completing and "
        "listing the level take time that grows exponentially.");
}

// The parts of both graphs, the subtree nodes leading into each list from
// inside its part, and the parts where a list of a cycle is also the rest
// of another list's alternatives (so which lists count as its cycle's
// depends on where the search starts).
void find_cycles(Checker &c, Cycles &cy) {
    for (int plain = 0; plain < 2; plain++) {
        // Scratch: the memo, both `into` arrays (one after the other), work.
        Parts t = {cy.part[plain],
                   cy.memo,
                   reinterpret_cast<Call *>(cy.into[0]),
                   cy.work,
                   0,
                   0,
                   0};
        find_parts(c, plain != 0, t);
    }
    // kCheckNone in both (they lie one after the other).
    memset(cy.into[0], 0xff,
           2 * static_cast<size_t>(c.count) * sizeof(int32_t));
    for (int32_t i = 0; i < c.count; i++) {
        for (int plain = 0; plain < 2; plain++) {
            int32_t h = entered(c, i, plain != 0);
            int32_t &into = cy.into[plain][h == kCheckNone ? 0 : h];
            if (h != kCheckNone && cy.part[plain][i] == cy.part[plain][h])
                into = into == kCheckNone ? i : kMany;
        }
    }
    for (int32_t i = 0; i < c.count; i++) {
        int32_t a = c.nodes[i].alt;
        if (a != kCheckNone && cy.part[0][a] == cy.part[0][i] &&
            cy.into[0][a] != kCheckNone)
            c.nodes[cy.part[0][i]].flags |= kCheckBranchy;
    }
}

}  // namespace

// A subtree whose list leads back into itself through subtree nodes alone
// is entered again for the same word, until the descent stack is full.  A
// loop check refuses it only once an earlier word has entered it.
void check_left_recursion(Checker &c) {
    int32_t subtrees = 0;
    for (int32_t s = 0; s < c.count; s++)
        subtrees += c.nodes[s].inner != kCheckNone;
    if (subtrees == 0 || c.work == nullptr)
        return;  // nothing to enter (and c.work was there before)
    size_t n = static_cast<size_t>(c.count);
    auto *block = static_cast<int32_t *>(malloc(5 * n * sizeof(int32_t)));
    if (block == nullptr) {
        check_out_of_memory(c);
        return;
    }
    Cycles cy = {{block, block + n},
                 {block + 2 * n, block + 3 * n},
                 block + 4 * n,
                 c.work};
    find_cycles(c, cy);
    for (int32_t s = 0; s < c.count; s++) {
        int32_t head = c.nodes[s].inner;
        if (head == kCheckNone ||
            (c.nodes[head].flags & kCheckRecursionChecked) != 0)
            continue;
        c.nodes[head].flags |= kCheckRecursionChecked;
        int32_t found = find_reentry(c, cy, head, true);
        if (found != kCheckNone) {
            check_report(c, PARSER_CHECK_ERROR, found,
                         "This subtree can be entered again before a word is "
                         "matched, and no loop check stops it.");
            continue;
        }
        found = find_reentry(c, cy, head, false);
        if (found == kCheckNone)
            continue;
        check_report(c, PARSER_CHECK_WARNING, found,
                     "This subtree can be entered again before a word is "
                     "matched; its loop check stops that only on later words.");
        check_branching(c, cy, head);
    }
    free(block);
}
