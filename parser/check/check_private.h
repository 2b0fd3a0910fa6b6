// The grammar checker's own declarations.  The checker reads grammars
// through the public records only and recognises the built-in node types by
// the functions in their operations-table rows.
#ifndef CLIPARSE_CHECK_PRIVATE_H
#define CLIPARSE_CHECK_PRIVATE_H

#include <stdint.h>

#include "cliparse.h"
#include "nodes/node_types.def"

namespace check {

// What a node is, judged from its operations row (and the type numbers the
// engine itself tests).
enum Kind : uint8_t {
    kOther,  // a client type, or one without a row: only next and
             // alternative are followed
    kKeyword,
    kString,
    kBoolean,
    kEndOfLine,
    kUnsigned,
    kSigned,
    kAddress,
    kIpAddress,
    kIpMask,
    kEthAddress,
    kDynamic,
    kSubtree,
    kDynSubtree,
};

// Per-node flags.
enum : uint32_t {
    kCompletes = 1 << 0,      // some path from the node reaches an end of line
    kReturns = 1 << 1,        // some path leaves the enclosing subtree
    kListCompletes = 1 << 2,  // the same for the node or a later alternative
    kListReturns = 1 << 3,
    kDriverList = 1 << 4,       // heads a list the parse driver matches against
    kWalked = 1 << 5,           // path walk visited the list (3 bits: one for
                                // each kind of what follows the list)
    kReported = 1 << 8,         // a path finding was given
    kSiblingReported = 1 << 9,  // a sibling finding was given
    kRecursionChecked = 1 << 10,  // left recursion into this list was sought
    kBroken = 1 << 11,            // its own fields are unusable (reported)
    kInCycle = 1 << 12,           // (during one search) on a subtree cycle
    kBranchReported = 1 << 13,    // a cycle branching here was reported
    kQueued = 1 << 14,            // (during one pass) on its work list
    kBranchy = 1 << 15,        // first node of a part of the entry graph whose
                               // lists in a cycle depend on where it is entered
    kCycleChecked = 1 << 16,   // first node of a part whose branching
                               // was sought (and does not depend on that)
    kLevelCompared = 1 << 17,  // a list compared as the level of a list of
                               // one subtree node alone
};

constexpr int32_t kNone = -1;
constexpr uint8_t kUnset = 0xff;
constexpr int32_t kNoLevel = INT32_MAX;

struct Node {
    const parser_node_t *node;
    int32_t parent;  // node whose word is typed before this one, or kNone
    int32_t next;    // first node of the next list, or kNone
    int32_t alt;     // the alternative, or kNone (a looping chain is cut)
    int32_t inner;   // subtree nodes: first node of the subtree's list
    int32_t entry;   // lowest level at which a path arrives here
    uint32_t stamp;  // last walk or search that visited the node
    uint32_t flags;
    uint8_t kind;
    uint8_t depth;  // fewest subtrees a path is inside here, at most
                    // PARSER_STACK_DEPTH (kUnset: none reaches it)
};

struct Checker {
    const parser_tree_t *tree;
    uint32_t ops_count;
    parser_check_report_fn *report;
    void *arg;
    Node *nodes;
    int32_t count;
    int32_t capacity;
    int32_t *slots;  // open addressing: node index + 1, 0 empty
    uint32_t slot_count;
    int32_t *work;  // scratch stack and queue, 3 * count + 3 entries
    uint32_t stamp;
    int errors;
    bool out_of_memory;
};

// Table.
int32_t find(const Checker &c, const parser_node_t *node);
// Adds a node (its index, or kNone when memory ran out).
int32_t add(Checker &c, const parser_node_t *node, int32_t parent);
// Makes room for need items of size bytes in *block (doubling); false
// when memory ran out (the block is kept).
bool grow(void **block, int32_t *capacity, int32_t need, size_t size);
// Allocates the scratch array (3 * count + 3 entries); false (and
// reported) when memory ran out.
bool make_work(Checker &c);

// Reports, once, that memory ran out; the check then ends.
void out_of_memory(Checker &c);
// Reports a finding on node index (kNone: the grammar), prefixed by its path.
void report(Checker &c, int severity, int32_t index, const char *sentence);

// Passes, in order.
void discover(Checker &c);
void summarise(Checker &c);
void walk_paths(Checker &c);
void check_siblings(Checker &c);
void check_left_recursion(Checker &c);

// The subtree record behind a subtree node (null for other kinds).
// A usable node of that kind (not broken).
inline bool usable(const Node &n, Kind kind) {
    return n.kind == kind && (n.flags & kBroken) == 0;
}

const parser_subtree_t *subtree_of(const Node &n);

// Whether the node (or list) index has the flag; false for kNone.
inline bool has(const Checker &c, int32_t index, uint32_t flag) {
    return index != kNone && (c.nodes[index].flags & flag) != 0;
}

}  // namespace check

#endif  // CLIPARSE_CHECK_PRIVATE_H
