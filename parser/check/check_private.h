// The grammar checker's own declarations.  The checker reads grammars
// through the public records only and recognises the built-in node types by
// the functions in their operations-table rows.
#ifndef CLIPARSE_CHECK_PRIVATE_H
#define CLIPARSE_CHECK_PRIVATE_H

#include <stdint.h>

#include "cliparse.h"
#include "nodes/node_types.def"

// What a node is, judged from its operations row (and the type numbers the
// engine itself tests).
enum CheckKind : uint8_t {
    kCheckOther,  // a client type, or one without a row: only next and
                  // alternative are followed
    kCheckKeyword,
    kCheckString,
    kCheckBoolean,
    kCheckEndOfLine,
    kCheckUnsigned,
    kCheckSigned,
    kCheckAddress,
    kCheckIpAddress,
    kCheckIpMask,
    kCheckEthAddress,
    kCheckDynamic,
    kCheckSubtree,
    kCheckDynSubtree,
};

// Per-node flags.
enum : uint32_t {
    // some path from the node reaches an end of line
    kCheckCompletes = 1 << 0,
    kCheckReturns = 1 << 1,  // some path leaves the enclosing subtree
    // the same for the node or a later alternative
    kCheckListCompletes = 1 << 2,
    kCheckListReturns = 1 << 3,
    // heads a list the parse driver matches against
    kCheckDriverList = 1 << 4,
    // path walk visited the list (3 bits: one for
    // each kind of what follows the list)
    kCheckWalked = 1 << 5,
    kCheckReported = 1 << 8,         // a path finding was given
    kCheckSiblingReported = 1 << 9,  // a sibling finding was given
    // left recursion into this list was sought
    kCheckRecursionChecked = 1 << 10,
    kCheckBroken = 1 << 11,          // its own fields are unusable (reported)
    kCheckInCycle = 1 << 12,         // (during one search) on a subtree cycle
    kCheckBranchReported = 1 << 13,  // a cycle branching here was reported
    kCheckQueued = 1 << 14,          // (during one pass) on its work list
    // first node of a part of the entry graph whose
    // lists in a cycle depend on where it is entered
    kCheckBranchy = 1 << 15,
    kCheckCycleChecked = 1 << 16,   // first node of a part whose branching
                                    // was sought (and does not depend on that)
    kCheckLevelCompared = 1 << 17,  // a list compared as the level of a list of
                                    // one subtree node alone
};

constexpr int32_t kCheckNone = -1;
constexpr uint8_t kCheckUnset = 0xff;
constexpr int32_t kCheckNoLevel = INT32_MAX;

struct CheckNode {
    const parser_node_t *node;
    int32_t parent;  // node whose word is typed before this one, or kCheckNone
    int32_t next;    // first node of the next list, or kCheckNone
    int32_t alt;     // the alternative, or kCheckNone (a looping chain is cut)
    int32_t inner;   // subtree nodes: first node of the subtree's list
    int32_t entry;   // lowest level at which a path arrives here
    uint32_t stamp;  // last walk or search that visited the node
    uint32_t flags;
    uint8_t kind;
    uint8_t depth;  // fewest subtrees a path is inside here, at most
                    // PARSER_STACK_DEPTH (kCheckUnset: none reaches it)
};

struct Checker {
    const parser_tree_t *tree;
    uint32_t ops_count;
    parser_check_report_fn *report;
    void *arg;
    CheckNode *nodes;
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
int32_t check_find(const Checker &c, const parser_node_t *node);
// Adds a node (its index, or kCheckNone when memory ran out).
int32_t check_add(Checker &c, const parser_node_t *node, int32_t parent);
// Makes room for need items of size bytes in *block (doubling); false
// when memory ran out (the block is kept).
bool check_grow(void **block, int32_t *capacity, int32_t need, size_t size);
// Allocates the scratch array (3 * count + 3 entries); false (and
// reported) when memory ran out.
bool check_make_work(Checker &c);

// Reports, once, that memory ran out; the check then ends.
void check_out_of_memory(Checker &c);
// Reports a finding on node index (kCheckNone: the grammar), prefixed by its
// path.
void check_report(Checker &c, int severity, int32_t index,
                  const char *sentence);

// Passes, in order.
void check_discover(Checker &c);
void check_summarise(Checker &c);
void check_walk_paths(Checker &c);
void check_siblings(Checker &c);
void check_left_recursion(Checker &c);

// The subtree record behind a subtree node (null for other kinds).
// A usable node of that kind (not broken).
inline bool check_usable(const CheckNode &n, CheckKind kind) {
    return n.kind == kind && (n.flags & kCheckBroken) == 0;
}

const parser_subtree_t *check_subtree_of(const CheckNode &n);

// Whether the node (or list) index has the flag; false for kCheckNone.
inline bool check_has(const Checker &c, int32_t index, uint32_t flag) {
    return index != kCheckNone && (c.nodes[index].flags & flag) != 0;
}

#endif  // CLIPARSE_CHECK_PRIVATE_H
