// The grammar checker's limit passes: paths that go round a loop of lists
// for ever without reaching an end of line, and subtrees nested deeper than
// the parse's descent stack reaches.
// May call: the output services; it names the node types' operations only
// to recognise their rows.
#include <stdio.h>

#include "check/check_private.h"

namespace check {

namespace {

// No path from the node reaches an end of line, and none ends (which would
// go on after an enclosing subtree or be reported where it ends): every
// path from it goes round a loop.
bool endless(const Node &n) {
    return (n.flags & (kCompletes | kReturns | kBroken)) == 0;
}

// The node an endless path goes on to from node i (each one does: its
// lists are endless too), or kNone; *word is false when the step only
// descends into a subtree and so matches no word of its own.
int32_t step(const Checker &c, int32_t i, bool *word) {
    const Node &n = c.nodes[i];
    *word = true;
    if (n.kind != kSubtree)
        return n.next;
    if (n.inner == kNone)
        return kNone;  // an empty subtree, reported already
    if (has(c, n.inner, kListReturns))
        return n.next;  // the subtree's words, then the list after it
    *word = false;
    return n.inner;
}

// Reports the loop that comes back to node `entry`, unless it is a descent
// into subtrees alone, which the left recursion pass reports.
void report_loop(Checker &c, int32_t entry) {
    bool words = false;
    int32_t i = entry;
    do {
        bool word;
        i = step(c, i, &word);
        words |= word;
    } while (i != entry && i != kNone);
    if (!words || (c.nodes[entry].flags & kReported) != 0)
        return;
    c.nodes[entry].flags |= kReported;
    report(c, PARSER_CHECK_WARNING, entry,
           "The lists from here lead round a loop that never reaches an "
           "end of line, so the command can never be completed.");
}

constexpr uint8_t kUnset = 0xff;

// Gives node j the depth and queues it, when it has none yet.
void reach(Checker &c, int32_t j, uint8_t depth, int32_t *stack, int32_t *top) {
    if (j == kNone || c.nodes[j].depth != kUnset)
        return;
    c.nodes[j].depth = depth;
    stack[(*top)++] = j;
}

// Follows the node's ways at its own depth (its alternative; its next list
// when a path gets past it) onto the stack, and queues its subtree's list
// for the next depth in `deeper`.  False for a subtree node that cannot be
// entered at its depth.
bool spread_depth(Checker &c, int32_t i, int32_t *stack, int32_t *top,
                  int32_t *deeper, int32_t *queued) {
    Node &n = c.nodes[i];
    reach(c, n.alt, n.depth, stack, top);
    bool is_subtree = n.kind == kSubtree || n.kind == kDynSubtree;
    if (!is_subtree || n.inner == kNone || has(c, n.inner, kListReturns))
        reach(c, n.next, n.depth, stack, top);
    if (!is_subtree || (n.flags & kBroken) != 0)
        return true;
    if (n.depth >= PARSER_STACK_DEPTH)
        return false;
    if (n.inner != kNone && c.nodes[n.inner].depth == kUnset &&
        c.nodes[n.inner].stamp != c.stamp) {
        c.nodes[n.inner].stamp = c.stamp;
        deeper[(*queued)++] = n.inner;
    }
    return true;
}

}  // namespace

// Walks from each endless node along one endless way until it meets a node
// walked before: one met in this walk closes a loop.  Every node is walked
// once.
void check_endless_loops(Checker &c) {
    uint32_t first = c.stamp + 1;
    for (int32_t s = 0; s < c.count; s++) {
        if (!endless(c.nodes[s]) || c.nodes[s].stamp >= first)
            continue;
        uint32_t walk = ++c.stamp;
        int32_t i = s;
        while (i != kNone && endless(c.nodes[i]) && c.nodes[i].stamp < first) {
            c.nodes[i].stamp = walk;
            bool word;
            i = step(c, i, &word);
        }
        if (i != kNone && c.nodes[i].stamp == walk)
            report_loop(c, i);
    }
}

// The fewest subtrees a path is inside at each node, depth by depth from
// the root list: a subtree node that only paths inside PARSER_STACK_DEPTH
// subtrees reach can never be entered, since the search keeps one state
// per descent in force (it answers "XXX Little memory remains.  Subtree
// parse failed" instead).
void check_nesting(Checker &c) {
    for (int32_t i = 0; i < c.count; i++)
        c.nodes[i].depth = kUnset;
    int32_t *stack = c.work;
    int32_t *deeper = c.work + c.count + 1;
    int32_t top = 0;
    c.nodes[0].depth = 0;
    stack[top++] = 0;
    for (uint8_t depth = 0; top > 0; depth++) {
        int32_t queued = 0;
        c.stamp++;
        while (top > 0) {
            int32_t i = stack[--top];
            if (spread_depth(c, i, stack, &top, deeper, &queued))
                continue;
            char sentence[200];
            snprintf(sentence, sizeof sentence,
                     "This subtree lies inside %d others, as deep as a parse "
                     "can descend, so its words are never matched.",
                     PARSER_STACK_DEPTH);
            report(c, PARSER_CHECK_WARNING, i, sentence);
        }
        for (int32_t k = 0; k < queued; k++)
            reach(c, deeper[k], static_cast<uint8_t>(depth + 1), stack, &top);
    }
}

}  // namespace check
