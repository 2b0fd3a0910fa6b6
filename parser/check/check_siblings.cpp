// The grammar checker's level passes: the nodes one word is matched against
// (a list with its subtrees flattened, as the search sees it), compared with
// each other; and subtrees that can be entered again before a word matched.
// May call: the output services; it names the node types' operations only
// to recognise their rows.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "check/check_private.h"

namespace check {

namespace {

struct Key {
    const char *text;
    int32_t position;  // in the flattened level
    int32_t index;
};

int by_text(const void *a, const void *b) {
    const Key *x = static_cast<const Key *>(a);
    const Key *y = static_cast<const Key *>(b);
    int d = strcasecmp(x->text, y->text);
    return d != 0 ? d
                  : (x->position > y->position) - (x->position < y->position);
}

const parser_keyword_node_t *keyword(const Checker &c, int32_t index) {
    return reinterpret_cast<const parser_keyword_node_t *>(c.nodes[index].node);
}

// Two keywords accept the same words when their texts are equal, or equal
// but for letter case while either ignores case (then every word of one is
// a word of the other).
bool same_words(const parser_keyword_node_t *a,
                const parser_keyword_node_t *b) {
    if (strcmp(a->keyword, b->keyword) == 0)
        return true;
    return (a->ignore_case || b->ignore_case) &&
           strcasecmp(a->keyword, b->keyword) == 0;
}

void finding(Checker &c, int severity, int32_t index, const char *sentence) {
    if ((c.nodes[index].flags & kSiblingReported) != 0)
        return;
    c.nodes[index].flags |= kSiblingReported;
    report(c, severity, index, sentence);
}

// The nodes of the level headed by head, subtrees entered in place as the
// search enters them (at most PARSER_STACK_DEPTH deep, each subtree list
// once per descent path); returns how many were stored in out.
int32_t flatten(const Checker &c, int32_t head, int32_t *out, int32_t room) {
    int32_t from[PARSER_STACK_DEPTH];
    int depth = 0;
    int32_t stored = 0;
    for (int32_t i = head;;) {
        while (i == kNone && depth > 0)
            i = c.nodes[from[--depth]].alt;
        if (i == kNone || stored == room)
            return stored;
        const Node &n = c.nodes[i];
        if (n.kind != kSubtree) {
            out[stored++] = i;
        } else if (n.inner != kNone && depth < PARSER_STACK_DEPTH) {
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

void compare_keywords(Checker &c, const int32_t *level, int32_t count,
                      Key *keys) {
    int32_t n = 0;
    for (int32_t p = 0; p < count; p++)
        if (usable(c.nodes[level[p]], kKeyword))
            keys[n++] = Key{keyword(c, level[p])->keyword, p, level[p]};
    qsort(keys, static_cast<size_t>(n), sizeof(Key), by_text);
    for (int32_t a = 0; a < n; a++)
        for (int32_t b = a + 1;
             b < n && strcasecmp(keys[a].text, keys[b].text) == 0; b++)
            if (same_words(keyword(c, keys[a].index),
                           keyword(c, keys[b].index)))
                finding(c, PARSER_CHECK_ERROR, keys[b].index,
                        "Another keyword at this level accepts the same "
                        "words, so typed in full only the first is chosen "
                        "and abbreviated neither is.");
}

template <typename T>
bool covers(const parser_node_t *outer, const parser_node_t *inner) {
    const T *o = reinterpret_cast<const T *>(outer);
    const T *i = reinterpret_cast<const T *>(inner);
    return o->min <= o->max && i->min <= i->max && o->min <= i->min &&
           i->max <= o->max;
}

// A number whose whole range an earlier number of the same kind accepts is
// never chosen (the first exact match wins); two strings make every word
// ambiguous.
void compare_values(Checker &c, const int32_t *level, int32_t count) {
    for (int32_t b = 1; b < count; b++) {
        const Node &later = c.nodes[level[b]];
        for (int32_t a = 0; a < b; a++) {
            const Node &earlier = c.nodes[level[a]];
            if (earlier.kind != later.kind || earlier.node == later.node ||
                ((earlier.flags | later.flags) & kBroken) != 0)
                continue;
            bool hidden =
                (later.kind == kUnsigned &&
                 covers<parser_unsigned_number_node_t>(earlier.node,
                                                       later.node)) ||
                (later.kind == kSigned && covers<parser_signed_number_node_t>(
                                              earlier.node, later.node)) ||
                (later.kind == kAddress &&
                 covers<parser_address_node_t>(earlier.node, later.node));
            if (hidden)
                finding(c, PARSER_CHECK_WARNING, level[b],
                        "An earlier number at this level accepts every value "
                        "of this one, so it is never chosen.");
            else if (later.kind == kString)
                finding(c, PARSER_CHECK_WARNING, level[b],
                        "Another <word> at this level takes every word as "
                        "well, so each word is ambiguous.");
        }
    }
}

}  // namespace

void check_siblings(Checker &c) {
    int32_t room = 2 * c.count + 2;
    Key *keys =
        static_cast<Key *>(malloc(static_cast<size_t>(room) * sizeof(Key)));
    if (keys == nullptr) {
        out_of_memory(c);
        return;
    }
    for (int32_t h = 0; h < c.count; h++) {
        const Node &n = c.nodes[h];
        if ((n.flags & kDriverList) == 0)
            continue;
        if (n.node->type == PARSER_NODE_DYNAMIC) {
            // The driver asks a dynamic head alone.
            if (n.alt != kNone)
                finding(c, PARSER_CHECK_WARNING, n.alt,
                        "A dynamic node heads this list, so this node and "
                        "the ones after it are never tried.");
            continue;
        }
        int32_t count = flatten(c, h, c.work, room);
        compare_keywords(c, c.work, count, keys);
        compare_values(c, c.work, count);
    }
    free(keys);
}

namespace {

// Calls visit(node, inner) for each subtree node (loop-checked ones only
// with checked_too) met in the lists that the list of `head` leads into
// through subtree nodes alone, each list once; visit returns true to stop,
// and then so does the walk (true).  `stack` has room for every list.
template <typename Visit>
bool for_each_entry(Checker &c, int32_t head, bool checked_too, int32_t *stack,
                    Visit visit) {
    uint32_t stamp = ++c.stamp;
    int32_t depth = 0;
    stack[depth++] = head;
    c.nodes[head].stamp = stamp;
    while (depth > 0) {
        int32_t first = stack[--depth];
        for (int32_t i = first; i != kNone; i = c.nodes[i].alt) {
            Node &n = c.nodes[i];
            if (i != first && n.stamp == stamp)
                break;  // the rest of this list was walked
            n.stamp = stamp;
            const auto *sub =
                reinterpret_cast<const parser_subtree_node_t *>(n.node);
            if (n.kind != kSubtree || n.inner == kNone ||
                (sub->loop_check != 0 && !checked_too))
                continue;
            if (visit(i, n.inner))
                return true;
            if (c.nodes[n.inner].stamp != stamp) {
                c.nodes[n.inner].stamp = stamp;
                stack[depth++] = n.inner;
            }
        }
    }
    return false;
}

// The subtree node through which the list of `head` leads back into it,
// through subtree nodes alone (with checked_too, loop-checked ones
// included), or kNone.
int32_t find_reentry(Checker &c, int32_t head, bool checked_too) {
    int32_t found = kNone;
    for_each_entry(c, head, checked_too, c.work, [&](int32_t i, int32_t inner) {
        found = inner == head ? i : kNone;
        return found != kNone;
    });
    return found;
}

// The lists that lead back into the list of `head` and that it leads into
// (its cycles, `head` included) are marked kInCycle and stored in `out`;
// returns how many.
int32_t mark_cycle(Checker &c, int32_t head, int32_t *out) {
    int32_t *stack = c.work + c.count + 1;
    int32_t count = 0;
    out[count++] = head;
    for_each_entry(c, head, true, stack, [&](int32_t, int32_t inner) {
        if (c.nodes[inner].stamp != c.stamp)  // not met before in this walk
            out[count++] = inner;
        return false;
    });
    int32_t kept = 0;
    for (int32_t k = 0; k < count; k++) {
        int32_t list = out[k];
        if (list == head ||
            for_each_entry(c, list, true, stack, [&](int32_t, int32_t inner) {
                return inner == head;
            })) {
            c.nodes[list].flags |= kInCycle;
            out[kept++] = list;
        }
    }
    return kept;
}

// When the lists of a cycle hold more subtree nodes leading around it than
// there are lists, the ways around it multiply with every turn: a walk
// down to the depth limit, or a search down to the full stack, then takes
// time that grows exponentially.  The first such node is reported.
void check_branching(Checker &c, int32_t head) {
    int32_t *lists = c.work + 2 * static_cast<ptrdiff_t>(c.count) + 2;
    int32_t count = mark_cycle(c, head, lists);
    int32_t ways = 0;
    int32_t first = kNone;
    for (int32_t k = 0; k < count; k++)
        for (int32_t i = lists[k]; i != kNone; i = c.nodes[i].alt)
            if (c.nodes[i].kind == kSubtree && c.nodes[i].inner != kNone &&
                (c.nodes[c.nodes[i].inner].flags & kInCycle) != 0) {
                ways++;
                if (first == kNone || i < first)
                    first = i;
            }
    for (int32_t k = 0; k < count; k++)
        c.nodes[lists[k]].flags &= static_cast<uint16_t>(~kInCycle);
    if (ways <= count || (c.nodes[first].flags & kBranchReported) != 0)
        return;
    c.nodes[first].flags |= kBranchReported;
    report(c, PARSER_CHECK_ERROR, first,
           "This subtree can be entered again before a word is matched "
           "through more than one subtree node, so matching, completing and "
           "listing the level take time that grows exponentially.");
}

}  // namespace

// A subtree whose list leads back into itself through subtree nodes alone
// is entered again for the same word, until the descent stack is full.  A
// loop check refuses it only once an earlier word has entered the subtree.
void check_left_recursion(Checker &c) {
    for (int32_t s = 0; s < c.count; s++) {
        int32_t head = c.nodes[s].inner;
        if (head == kNone || (c.nodes[head].flags & kRecursionChecked) != 0)
            continue;
        c.nodes[head].flags |= kRecursionChecked;
        int32_t found = find_reentry(c, head, false);
        if (found != kNone) {
            report(c, PARSER_CHECK_ERROR, found,
                   "This subtree can be entered again before a word is "
                   "matched, and no loop check stops it.");
            continue;
        }
        found = find_reentry(c, head, true);
        if (found == kNone)
            continue;
        report(c, PARSER_CHECK_WARNING, found,
               "This subtree can be entered again before a word is "
               "matched; its loop check stops that only on later words.");
        check_branching(c, head);
    }
}

}  // namespace check
