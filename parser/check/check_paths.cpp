// The grammar checker's path passes: which nodes can still reach an end of
// line, and at which privilege level a path arrives at each node.
//
// A node "completes" when some path from it reaches an end-of-line node, and
// "returns" when some path from it ends (a null next) and so continues after
// the subtree it was entered through.  Both are least fixed points over the
// node table; the lists inherit them from their nodes and later alternatives.
// May call: the output services; it names the node types' operations only
// to recognise their rows.
#include "check/check_private.h"

namespace check {

namespace {

// The node's own two flags from the lists it leads to.
uint16_t own_flags(const Checker &c, const Node &n) {
    bool completes = false;
    bool returns = false;
    int32_t m = n.next;
    if (n.kind == kEndOfLine) {
        completes = true;
    } else if (n.kind == kSubtree) {
        bool inner_completes = has(c, n.inner, kListCompletes);
        bool inner_returns = has(c, n.inner, kListReturns);
        if (n.node->next == nullptr) {
            completes = inner_completes;
            returns = inner_returns;
        } else {
            completes =
                inner_completes || (inner_returns && has(c, m, kListCompletes));
            returns = inner_returns && has(c, m, kListReturns);
        }
    } else if (n.node->next == nullptr) {
        returns = true;  // generated keywords, too, have no next
    } else {
        completes = has(c, m, kListCompletes);
        returns = has(c, m, kListReturns);
    }
    uint16_t f = (completes ? kCompletes : 0) | (returns ? kReturns : 0);
    if (completes || has(c, n.alt, kListCompletes))
        f |= kListCompletes;
    if (returns || has(c, n.alt, kListReturns))
        f |= kListReturns;
    return f;
}

bool lower(Checker &c, int32_t index, int32_t level) {
    if (index == kNone || c.nodes[index].entry <= level)
        return false;
    c.nodes[index].entry = level;
    return true;
}

// Lowers the entry level of the lists the node leads to.
bool spread_level(Checker &c, const Node &n) {
    if (n.entry == kNoLevel)
        return false;
    int32_t need = n.node->level > n.entry ? n.node->level : n.entry;
    bool changed = lower(c, n.alt, n.entry);
    changed |= lower(c, n.next, need);
    changed |= lower(c, n.inner, need);
    return changed;
}

// What follows a path that leaves the lists being walked: nothing (the
// top level), only paths that cannot complete, or a path that can.
enum After { kNothing, kDeadEnd, kGoesOn };

void push_state(Checker &c, int32_t *queue, int32_t *tail, int32_t head,
                After after) {
    uint16_t flag = static_cast<uint16_t>(kWalked << after);
    if (head == kNone || (c.nodes[head].flags & flag) != 0)
        return;
    c.nodes[head].flags |= flag;
    queue[(*tail)++] = head * 3 + after;
}

}  // namespace

void summarise(Checker &c) {
    const uint16_t mask = kCompletes | kReturns | kListCompletes | kListReturns;
    for (bool changed = true; changed;) {
        changed = false;
        // Later nodes first: a list's flags come from its later alternatives.
        for (int32_t i = c.count - 1; i >= 0; i--) {
            Node &n = c.nodes[i];
            uint16_t f = own_flags(c, n);
            if (f != (n.flags & mask)) {
                n.flags = static_cast<uint16_t>((n.flags & ~mask) | f);
                changed = true;
            }
        }
    }
    c.nodes[0].entry = INT32_MIN;  // the root list: no word before it
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t i = 0; i < c.count; i++)
            changed |= spread_level(c, c.nodes[i]);
    }
}

namespace {

// Follows one node of a list reached with `after`: reports a dead path
// where it ends and queues the lists the node leads to.
void walk_node(Checker &c, int32_t *queue, int32_t *tail, int32_t i,
               After after) {
    Node &n = c.nodes[i];
    if ((n.flags & kBroken) != 0 || (n.kind == kSubtree && n.inner == kNone))
        return;  // reported already
    bool dead =
        !has(c, i, kCompletes) && !(after == kGoesOn && has(c, i, kReturns));
    // A dead path is followed to where it ends, and blamed there.
    if (dead && after == kNothing && n.node->next == nullptr &&
        n.kind != kSubtree && (n.flags & kReported) == 0) {
        n.flags |= kReported;
        report(c, PARSER_CHECK_WARNING, i,
               "The path ends here without an end of line, so the "
               "command can never be completed.");
    }
    if (n.kind == kSubtree) {
        After inner = after;
        if (n.node->next != nullptr)
            inner = has(c, n.next, kListCompletes) ||
                            (after == kGoesOn && has(c, n.next, kListReturns))
                        ? kGoesOn
                        : kDeadEnd;
        push_state(c, queue, tail, n.inner, inner);
        if (!has(c, n.inner, kListReturns))
            return;
    }
    push_state(c, queue, tail, n.next, after);
}

}  // namespace

// Walks the lists as the parse driver reaches them, knowing whether a path
// that ends can still go on after the enclosing subtrees; reports where a
// path that can no longer reach an end of line ends.
void walk_paths(Checker &c) {
    int32_t *queue = c.work;
    int32_t tail = 0;
    push_state(c, queue, &tail, 0, kNothing);
    for (int32_t k = 0; k < tail; k++) {
        After after = static_cast<After>(queue[k] % 3);
        for (int32_t i = queue[k] / 3; i != kNone; i = c.nodes[i].alt)
            walk_node(c, queue, &tail, i, after);
    }
    for (int32_t i = 0; i < c.count; i++) {
        const Node &n = c.nodes[i];
        if (n.kind == kEndOfLine && n.entry != kNoLevel &&
            n.entry != INT32_MIN && n.node->level > n.entry)
            report(c, PARSER_CHECK_WARNING, i,
                   "This end of line needs a higher level than the words "
                   "that lead to it, so the command is listed but cannot be "
                   "completed.");
    }
}

}  // namespace check
