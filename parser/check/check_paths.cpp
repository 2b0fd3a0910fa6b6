// The grammar checker's path passes: which nodes can still reach an end of
// line (and which paths loop for ever instead), and at which privilege
// level and inside how many subtrees a path arrives at each node.
//
// A node "completes" when some path from it reaches an end-of-line node, and
// "returns" when some path from it ends (a null next) and so continues after
// the subtree it was entered through.  Both are least fixed points over the
// node table; the lists inherit them from their nodes and later alternatives.
// May call: the output services; it names the node types' operations only
// to recognise their rows.
#include <stdlib.h>
#include <string.h>

#include "check/check_private.h"

namespace {

// The node's own two flags from the lists it leads to.
uint32_t own_flags(const Checker &c, const CheckNode &n) {
    bool completes = false;
    bool returns = false;
    int32_t m = n.next;
    if (n.kind == kCheckEndOfLine) {
        completes = true;
    } else if (n.kind == kCheckSubtree) {
        bool inner_completes = check_has(c, n.inner, kCheckListCompletes);
        bool inner_returns = check_has(c, n.inner, kCheckListReturns);
        if (n.node->next == nullptr) {
            completes = inner_completes;
            returns = inner_returns;
        } else {
            completes = inner_completes ||
                        (inner_returns && check_has(c, m, kCheckListCompletes));
            returns = inner_returns && check_has(c, m, kCheckListReturns);
        }
    } else if (n.node->next == nullptr) {
        returns = true;  // generated keywords, too, have no next
    } else {
        completes = check_has(c, m, kCheckListCompletes);
        returns = check_has(c, m, kCheckListReturns);
    }
    uint32_t f = (completes ? uint32_t{kCheckCompletes} : 0u) |
                 (returns ? uint32_t{kCheckReturns} : 0u);
    if (completes || check_has(c, n.alt, kCheckListCompletes))
        f |= kCheckListCompletes;
    if (returns || check_has(c, n.alt, kCheckListReturns))
        f |= kCheckListReturns;
    return f;
}

// Puts node j on the work list unless it is there already.
void queue(Checker &c, int32_t *stack, int32_t *top, int32_t j) {
    if (j == kCheckNone || (c.nodes[j].flags & kCheckQueued) != 0)
        return;
    c.nodes[j].flags |= kCheckQueued;
    stack[(*top)++] = j;
}

int32_t take(Checker &c, const int32_t *stack, int32_t *top) {
    int32_t i = stack[--*top];
    c.nodes[i].flags &= ~kCheckQueued;
    return i;
}

// The flags of every node, as a work list: a node whose flags grow puts
// the nodes that read them (its users) back on the list.  The flags only
// grow, four bits a node, so each node is taken a few times at most.
bool spread_flags(Checker &c) {
    int32_t n = c.count;
    // Node i's users as a chain of links: last[i] is the last link to it,
    // link 3 * u + k (from user u's next, subtree list or alternative)
    // holds the one before it (kCheckNone: none).
    auto *last = static_cast<int32_t *>(
        malloc(4 * static_cast<size_t>(n) * sizeof(int32_t)));
    if (last == nullptr)
        return false;
    int32_t *before = last + n;
    memset(last, 0xff, static_cast<size_t>(n) * sizeof(int32_t));
    for (int32_t u = 0; u < n; u++) {
        const int32_t lead[] = {c.nodes[u].next, c.nodes[u].inner,
                                c.nodes[u].alt};
        for (int k = 0; k < 3; k++)
            if (lead[k] != kCheckNone) {
                before[3 * u + k] = last[lead[k]];
                last[lead[k]] = 3 * u + k;
            }
    }
    int32_t *stack = c.work;
    int32_t top = 0;
    // Later nodes first: a list's flags come from its later alternatives.
    for (int32_t i = 0; i < n; i++)
        queue(c, stack, &top, i);
    const uint32_t mask = kCheckCompletes | kCheckReturns |
                          kCheckListCompletes | kCheckListReturns;
    while (top > 0) {
        int32_t i = take(c, stack, &top);
        CheckNode &m = c.nodes[i];
        uint32_t f = own_flags(c, m);
        if (f == (m.flags & mask))
            continue;
        m.flags = (m.flags & ~mask) | f;
        for (int32_t k = last[i]; k != kCheckNone; k = before[k])
            queue(c, stack, &top, k / 3);
    }
    free(last);
    return true;
}

// A binary heap of (entry level, node) pairs, lowest level on top.
struct Heap {
    int64_t *items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

bool heap_push(Heap &h, int32_t level, int32_t index) {
    if (!check_grow(reinterpret_cast<void **>(&h.items), &h.capacity,
                    h.count + 1, sizeof(int64_t)))
        return false;
    int64_t item = static_cast<int64_t>(level) * (int64_t{1} << 32) + index;
    int32_t k = h.count++;
    for (; k > 0 && h.items[(k - 1) / 2] > item; k = (k - 1) / 2)
        h.items[k] = h.items[(k - 1) / 2];
    h.items[k] = item;
    return true;
}

int64_t heap_pop(Heap &h) {
    int64_t top = h.items[0];
    int64_t last = h.items[--h.count];
    int32_t k = 0;
    for (int32_t child = 1; child < h.count; child = 2 * k + 1) {
        if (child + 1 < h.count && h.items[child + 1] < h.items[child])
            child++;
        if (h.items[child] >= last)
            break;
        h.items[k] = h.items[child];
        k = child;
    }
    h.items[k] = last;
    return top;
}

// Lowers the entry level and the subtree depth of the list at index and
// queues it when either went down (false when memory ran out).
bool lower(Checker &c, Heap &h, int32_t index, int32_t level, int depth) {
    if (index == kCheckNone)
        return true;
    CheckNode &m = c.nodes[index];
    bool changed = false;
    if (m.entry > level) {
        m.entry = level;
        changed = true;
    }
    if (m.depth > depth) {
        m.depth = static_cast<uint8_t>(depth);
        changed = true;
    }
    return !changed || heap_push(h, m.entry, index);
}

// Lowers the entry level of the lists the node leads to, and the number of
// subtrees a path is inside there: one more in its subtree's list, where
// the search keeps one descent more in force (none past its stack), and as
// many in its next list when a path gets past it (never past an empty
// subtree).
bool spread_level(Checker &c, Heap &h, const CheckNode &n) {
    int32_t need = n.node->level > n.entry ? n.node->level : n.entry;
    bool past =
        n.kind != kCheckSubtree || check_has(c, n.inner, kCheckListReturns);
    int inside = n.depth < PARSER_STACK_DEPTH ? n.depth + 1 : kCheckUnset;
    return lower(c, h, n.alt, n.entry, n.depth) &&
           lower(c, h, n.next, need, past ? n.depth : kCheckUnset) &&
           lower(c, h, n.inner, need, inside);
}

// The levels and depths, spread from the nodes taken lowest entry level
// first: the level a path needs only grows along it, so a node's level is
// final when it is taken, and it is queued again only when its depth went
// down, at most PARSER_STACK_DEPTH + 1 times.
bool spread_levels(Checker &c) {
    Heap h;
    // The root list: no word before it.
    bool ok = lower(c, h, 0, INT32_MIN, 0);
    while (ok && h.count > 0) {
        int64_t item = heap_pop(h);
        const CheckNode &n = c.nodes[item & 0xffffffff];
        if (item >> 32 == n.entry)  // else queued again with a lower one
            ok = spread_level(c, h, n);
    }
    free(h.items);
    return ok;
}

}  // namespace

void check_summarise(Checker &c) {
    if (!spread_flags(c) || !spread_levels(c))
        check_out_of_memory(c);
}

namespace {

// What follows a path that leaves the lists being walked: nothing (the
// top level), only paths that cannot complete, or a path that can.
enum After { kNothing, kDeadEnd, kGoesOn };

void push_state(Checker &c, int32_t *queue, int32_t *tail, int32_t head,
                After after) {
    uint32_t flag = kCheckWalked << after;
    if (head == kCheckNone || (c.nodes[head].flags & flag) != 0)
        return;
    c.nodes[head].flags |= flag;
    queue[(*tail)++] = head * 3 + after;
}

// Follows one node of a list reached with `after`: reports a dead path
// where it ends and queues the lists the node leads to.
void walk_node(Checker &c, int32_t *queue, int32_t *tail, int32_t i,
               After after) {
    CheckNode &n = c.nodes[i];
    if ((n.flags & kCheckBroken) != 0 ||
        (n.kind == kCheckSubtree && n.inner == kCheckNone))
        return;  // reported already
    bool dead = !check_has(c, i, kCheckCompletes) &&
                !(after == kGoesOn && check_has(c, i, kCheckReturns));
    // A dead path is followed to where it ends, and blamed there.
    if (dead && after == kNothing && n.node->next == nullptr &&
        n.kind != kCheckSubtree && (n.flags & kCheckReported) == 0) {
        n.flags |= kCheckReported;
        check_report(c, PARSER_CHECK_WARNING, i,
                     "The path ends here without an end of line, so the "
                     "command can never be completed.");
    }
    if (n.kind == kCheckSubtree) {
        After inner = after;
        if (n.node->next != nullptr)
            inner = check_has(c, n.next, kCheckListCompletes) ||
                            (after == kGoesOn &&
                             check_has(c, n.next, kCheckListReturns))
                        ? kGoesOn
                        : kDeadEnd;
        push_state(c, queue, tail, n.inner, inner);
        if (!check_has(c, n.inner, kCheckListReturns))
            return;
    }
    push_state(c, queue, tail, n.next, after);
}

// No path from the node reaches an end of line, and none ends (which would
// go on after an enclosing subtree or be reported where it ends): every
// path from it goes round a loop.
bool endless(const CheckNode &n) {
    return (n.flags & (kCheckCompletes | kCheckReturns | kCheckBroken)) == 0;
}

// The node an endless path goes on to from node i (each one does: its
// lists are endless too), or kCheckNone at an empty subtree (reported already).
int32_t step(const Checker &c, int32_t i) {
    const CheckNode &n = c.nodes[i];
    if (n.kind != kCheckSubtree || check_has(c, n.inner, kCheckListReturns))
        return n.next;  // after a subtree's words, the list after it
    return n.inner;
}

// Walks from each endless node along one endless way until it meets a node
// walked before: one met in this walk closes a loop, reported there unless
// it only descends into subtrees (the left recursion finding).  Every node
// is walked once.
void report_endless_loops(Checker &c) {
    uint32_t first = c.stamp + 1;
    for (int32_t s = 0; s < c.count; s++) {
        uint32_t walk = ++c.stamp;
        int32_t i = s;
        while (i != kCheckNone && endless(c.nodes[i]) &&
               c.nodes[i].stamp < first) {
            c.nodes[i].stamp = walk;
            i = step(c, i);
        }
        if (i == kCheckNone || c.nodes[i].stamp != walk)
            continue;
        bool words = false;  // a step that is not only a descent
        int32_t j = i;
        do {
            int32_t to = step(c, j);
            words |= to != c.nodes[j].inner;
            j = to;
        } while (j != i);
        if (words)
            check_report(c, PARSER_CHECK_WARNING, i,
                         "The path loops here without an end of line, so the "
                         "command can never be completed.");
    }
}

}  // namespace

// Walks the lists as the parse driver reaches them, knowing whether a path
// that ends can still go on after the enclosing subtrees; reports where a
// path that can no longer reach an end of line ends or loops, and what the
// levels and the subtree depths leave out of reach.
void check_walk_paths(Checker &c) {
    int32_t *queue = c.work;
    int32_t tail = 0;
    push_state(c, queue, &tail, 0, kNothing);
    for (int32_t k = 0; k < tail; k++) {
        After after = static_cast<After>(queue[k] % 3);
        for (int32_t i = queue[k] / 3; i != kCheckNone; i = c.nodes[i].alt)
            walk_node(c, queue, &tail, i, after);
    }
    static_assert(PARSER_STACK_DEPTH == 10, "the sentence below says 10");
    for (int32_t i = 0; i < c.count; i++) {
        const CheckNode &n = c.nodes[i];
        if (n.kind == kCheckEndOfLine && n.entry != kCheckNoLevel &&
            n.entry != INT32_MIN && n.node->level > n.entry)
            check_report(
                c, PARSER_CHECK_WARNING, i,
                "This end of line needs a higher level than the words "
                "that lead to it, so the command is listed but cannot be "
                "completed.");
        // No more descents fit the search's stack.
        if ((n.kind == kCheckSubtree || n.kind == kCheckDynSubtree) &&
            n.depth == PARSER_STACK_DEPTH)
            check_report(
                c, PARSER_CHECK_WARNING, i,
                "This subtree is in 10 others, so the parse never enters "
                "it.");
    }
    report_endless_loops(c);
}
