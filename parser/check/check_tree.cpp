// The grammar checker: the node table, the findings and their paths, and
// the walk that finds every node list of a grammar and checks each node's
// own fields.  The other passes are in check_paths.cpp and
// check_siblings.cpp.
// May call: the output services; it names the node types' operations only
// to recognise their rows.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check/check_private.h"

namespace {

// Checks a grammar by first giving each reachable node an index in c.nodes, then running further
// passes over that table. parser_check_tree drives it: check_discover queues the root list, and
// each walked list queues the lists its nodes lead to, until the queue runs dry. A hash table from
// node address to index tells new nodes from known ones, which is what ends the walk on shared or
// recursive lists. Findings go through check_report, which builds the path from the parent indexes
// and counts the errors. Once out_of_memory is set, discovery stops and the remaining passes are
// skipped.
constexpr int kPathWords = 16;  // words shown before "..." takes over
constexpr size_t kMessageSize = 512;

// The low three address bits are shifted out because they rarely differ between aligned records.
// The mask must be a power of two minus one, so that the result is a valid slot.
uint32_t slot_of(const parser_node_t *node, uint32_t mask) {
    uintptr_t v = reinterpret_cast<uintptr_t>(node);
    return static_cast<uint32_t>((v >> 3) * 2654435761u) & mask;
}

// Linear probing: a taken slot sends the search to the next one, wrapping at the end. Slots hold
// index + 1 so that the zero calloc leaves means empty. The node must not be in the table yet, as
// nothing here looks for a duplicate, and at least one slot must be free or the loop would not
// end.
void place(Checker &c, int32_t index) {
    uint32_t mask = c.slot_count - 1;
    uint32_t s = slot_of(c.nodes[index].node, mask);
    while (c.slots[s] != 0)
        s = (s + 1) & mask;
    c.slots[s] = index + 1;
}

// Doubles the table, starting at 256, which keeps slot_count a power of two. A node's slot depends
// on the mask, so the entries are placed anew from c.nodes instead of being copied.
bool rehash(Checker &c) {
    uint32_t n = c.slot_count == 0 ? 256 : c.slot_count * 2;
    int32_t *slots = static_cast<int32_t *>(calloc(n, sizeof(int32_t)));
    if (slots == nullptr)
        return false;
    // The old table is released only once the new one exists, so a failed allocation leaves the
    // lookups working.
    free(c.slots);
    c.slots = slots;
    c.slot_count = n;
    for (int32_t i = 0; i < c.count; i++)
        place(c, i);
    return true;
}

}  // namespace

// Makes room for need elements by doubling from at least 64: capacity 64 and need 65 give 128.
// Success may move the block, so pointers and references into it must be taken again. On failure
// the block and its capacity are unchanged and still belong to the caller.
bool check_grow(void **block, int32_t *capacity, int32_t need, size_t size) {
    if (need <= *capacity)
        return true;
    int64_t n = *capacity < 64 ? 64 : *capacity;
    while (n < need)
        n *= 2;
    // The doubling is done in 64 bits so it cannot overflow; past the int32_t range the exact need
    // is used instead.
    if (n > INT32_MAX)
        n = need;
    void *p = realloc(*block, static_cast<size_t>(n) * size);
    if (p == nullptr)
        return false;
    *block = p;
    *capacity = static_cast<int32_t>(n);
    return true;
}

// The flag makes this report once, however many callers run into the same shortage. It counts as
// an error, so an incomplete check does not return zero.
void check_out_of_memory(Checker &c) {
    if (c.out_of_memory)
        return;
    c.out_of_memory = true;
    check_report(c, PARSER_CHECK_ERROR, kCheckNone,
                 "There was not enough memory to check the whole grammar.");
}

// Follows the same probe order as place and gives up at the first empty slot. That works because
// entries are not removed singly, which would leave gaps in a probe run. Null and a table not yet
// allocated both give kCheckNone.
int32_t check_find(const Checker &c, const parser_node_t *node) {
    if (node == nullptr || c.slot_count == 0)
        return kCheckNone;
    uint32_t mask = c.slot_count - 1;
    for (uint32_t s = slot_of(node, mask); c.slots[s] != 0; s = (s + 1) & mask)
        if (c.nodes[c.slots[s] - 1].node == node)
            return c.slots[s] - 1;
    return kCheckNone;
}

// Must run after discovery, since the size comes from the final count. With two nodes the numbers
// run from 0 to 5 and there is room for nine. The limit on count keeps 3 * index + state within
// int32_t. The contents start out uninitialised.
bool check_make_work(Checker &c) {
    // Room for the path walk's three states of each list head (numbered
    // 3 * index + state, as the links to a node's users are).
    c.work =
        c.count > INT32_MAX / 4
            ? nullptr
            : static_cast<int32_t *>(malloc(
                  (3 * static_cast<size_t>(c.count) + 3) * sizeof(int32_t)));
    if (c.work == nullptr)
        check_out_of_memory(c);
    return c.work != nullptr;
}

// Appends a node and returns its index. Callers look the node up with check_find first, since a
// second add would give it two entries. It may move c.nodes, so a CheckNode reference must not be
// held across the call. The slot table is kept at most half full: with 256 slots, the 129th node
// makes 258 > 256 and triggers rehash.
int32_t check_add(Checker &c, const parser_node_t *node, int32_t parent) {
    if (c.out_of_memory)
        return kCheckNone;
    if (!check_grow(reinterpret_cast<void **>(&c.nodes), &c.capacity,
                    c.count + 1, sizeof(CheckNode)) ||
        ((c.count + 1) * 2 > static_cast<int32_t>(c.slot_count) &&
         !rehash(c))) {
        check_out_of_memory(c);
        return kCheckNone;
    }
    CheckNode &n = c.nodes[c.count];
    n = CheckNode{node,          parent, kCheckNone, kCheckNone,  kCheckNone,
                  kCheckNoLevel, 0,      0,          kCheckOther, kCheckUnset};
    // The entry has to be filled in first, because place hashes the node pointer it reads from
    // c.nodes. The count is raised last, so a failed add leaves no partial entry within it.
    place(c, c.count);
    return c.count++;
}

// Null stands both for a node that check_usable turns down and for a subtree node without a
// record, so callers need only one test.
const parser_subtree_t *check_subtree_of(const CheckNode &n) {
    if (!check_usable(n, kCheckSubtree))
        return nullptr;
    return reinterpret_cast<const parser_subtree_node_t *>(n.node)->subtree;
}

/* ------------------------------------------------------------------------
 * Findings
 * ------------------------------------------------------------------------ */

namespace {

// The word a user types for a node, as its help listing shows it.
const char *syntax(const CheckNode &n, char *buffer, size_t size) {
    // The result may be fixed text, the grammar's own string or the caller's buffer, so it must be
    // used before that buffer goes away. A node whose kind was not recognised is shown by its type
    // number.
    const parser_node_t *node = n.node;
    switch (n.kind) {
    case kCheckKeyword: {
        const char *text =
            reinterpret_cast<const parser_keyword_node_t *>(node)->keyword;
        return text != nullptr ? text : "<keyword>";
    }
    case kCheckString:
        return "<word>";
    case kCheckBoolean: {
        const auto *b = reinterpret_cast<const parser_boolean_node_t *>(node);
        snprintf(buffer, size, "%s|%s", b->true_text ? b->true_text : "on",
                 b->false_text ? b->false_text : "off");
        return buffer;
    }
    case kCheckEndOfLine:
        return "<carriage return>";
    case kCheckUnsigned:
    case kCheckSigned:
        return "<number>";
    case kCheckAddress:
        return "<address>";
    case kCheckIpAddress:
        return reinterpret_cast<const parser_ipaddress_node_t *>(node)
                       ->allow_names
                   ? "<ip address | hostname>"
                   : "<ip address>";
    case kCheckIpMask:
        return "<ip mask | prefix length>";
    case kCheckEthAddress:
        return "<Ethernet address>";
    case kCheckDynamic:
        return "<dynamic>";
    case kCheckDynSubtree:
        return "<generated>";
    case kCheckSubtree:
        return "";  // its words are those of its list
    default:
        snprintf(buffer, size, "<type %u>", static_cast<unsigned>(node->type));
        return buffer;
    }
}

// snprintf returns the length the text would have had, so on truncation used moves only to the
// terminator. With used at 500, room is 12: a 20-character text leaves 11 characters and used at
// 511. Room thus stays at least 1 and later calls add nothing.
void append(char *message, size_t *used, const char *text) {
    size_t room = kMessageSize - *used;
    int n = snprintf(message + *used, room, "%s", text);
    if (n > 0)
        *used +=
            static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1;
}

// Parents lead from the node back to the start, so the indexes are collected first and printed in
// reverse. A parent is added before its children and has a lower index, so the climb ends even in
// a recursive grammar. Subtree nodes print nothing but still use up one of the kPathWords places.
void append_path(const Checker &c, int32_t index, char *message, size_t *used) {
    int32_t chain[kPathWords];
    int depth = 0;
    for (int32_t i = index; i != kCheckNone && depth < kPathWords;
         i = c.nodes[i].parent)
        chain[depth++] = i;
    // The dots appear only if something was left out: a chain of exactly 16 nodes is shown whole,
    // while one of 17 loses its first.
    if (depth == kPathWords && c.nodes[chain[depth - 1]].parent != kCheckNone)
        append(message, used, "... ");
    bool first = true;
    for (int k = depth - 1; k >= 0; k--) {
        char buffer[64];
        const char *word = syntax(c.nodes[chain[k]], buffer, sizeof buffer);
        if (*word == '\0')
            continue;
        if (!first)
            append(message, used, " ");
        append(message, used, word);
        first = false;
    }
    if (first)
        append(message, used, "(the start of a list)");
}

// Used when the caller of parser_check_tree gave no report function.
void print_finding(int severity, const parser_node_t *, const char *message,
                   void *) {
    parser_printf("%s: %s\n",
                  severity == PARSER_CHECK_ERROR ? "Error" : "Warning",
                  message);
}

}  // namespace

// Only errors add to c.errors; warnings are passed on but not counted. The message lives on this
// function's stack, so a report function that wants to keep it must copy it. Index kCheckNone
// gives a sentence without a path and a null node.
void check_report(Checker &c, int severity, int32_t index,
                  const char *sentence) {
    char message[kMessageSize];
    size_t used = 0;
    message[0] = '\0';
    if (index != kCheckNone) {
        append_path(c, index, message, &used);
        append(message, &used, ": ");
    }
    append(message, &used, sentence);
    if (severity == PARSER_CHECK_ERROR)
        c.errors++;
    (c.report != nullptr ? c.report : print_finding)(
        severity, index == kCheckNone ? nullptr : c.nodes[index].node, message,
        c.arg);
}

/* ------------------------------------------------------------------------
 * Discovery: every node list, every node once, each node's own fields
 * ------------------------------------------------------------------------ */

namespace {

// A list waiting to be walked. parent is the node that comes before it on a command line, or
// kCheckNone at the root. driver is true for the root list and for lists reached through next, and
// false for a subtree's inner list.
struct Start {
    const parser_node_t *head;
    int32_t parent;
    bool driver;
};

// The queue of pending lists. Entries stay in place after being walked; check_discover moves an
// index along them and frees the block at the end.
struct Starts {
    Start *items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// A null head is ignored, so callers can pass a node's next or a subtree's root without testing
// it.
void push(Checker &c, Starts &s, const parser_node_t *head, int32_t parent,
          bool driver) {
    if (head == nullptr || c.out_of_memory)
        return;
    if (!check_grow(reinterpret_cast<void **>(&s.items), &s.capacity,
                    s.count + 1, sizeof(Start))) {
        check_out_of_memory(c);
        return;
    }
    s.items[s.count++] = Start{head, parent, driver};
}

// A kind is recognised by the parse function in the node's row, not by the type number, so it
// holds wherever a tree's table puts that row.
struct OpsKind {
    parser_parse_fn *parse;
    CheckKind kind;
};

// Each built-in row's kind, from the list of node types.
#define CHECK_KIND_ROW(name, tag, record, checked_as, role) \
    {parser_sub_parse_##name, checked_as},
const OpsKind kKinds[] = {CLIPARSE_NODE_TYPES(CHECK_KIND_ROW)};
#undef CHECK_KIND_ROW

template <typename T>
bool range_inverted(const parser_node_t *node) {
    // Equal bounds are fine and accept a single value: 5 to 5 passes, 10 to 1 is inverted. The
    // comparison uses the record's own number type, so T must match the node's kind.
    const T *r = reinterpret_cast<const T *>(node);
    return r->min > r->max;
}

// Reports what is wrong with the fields of a node of a known kind.
void check_fields(Checker &c, int32_t index) {
    // Holding this reference is fine because check_report does not add nodes. A missing keyword
    // text or subtree record also marks the node kCheckBroken, while a missing parse callback or
    // an inverted range is only reported.
    CheckNode &n = c.nodes[index];
    const parser_node_t *node = n.node;
    bool inverted = false;
    switch (n.kind) {
    case kCheckKeyword:
        if (reinterpret_cast<const parser_keyword_node_t *>(node)->keyword ==
            nullptr) {
            n.flags |= kCheckBroken;
            check_report(c, PARSER_CHECK_ERROR, index,
                         "The keyword has no text.");
        }
        break;
    case kCheckSubtree:
        if (check_subtree_of(n) == nullptr) {
            n.flags |= kCheckBroken;
            check_report(c, PARSER_CHECK_ERROR, index,
                         "The subtree node has no subtree record.");
        } else if (check_subtree_of(n)->root == nullptr) {
            check_report(
                c, PARSER_CHECK_WARNING, index,
                "The subtree's node list is empty, so it never matches.");
        }
        break;
    case kCheckDynamic: {
        const parser_dynamic_ops_t *ops =
            reinterpret_cast<const parser_dynamic_node_t *>(node)->callbacks;
        if (ops == nullptr || ops->parse == nullptr)
            check_report(c, PARSER_CHECK_ERROR, index,
                         "The dynamic node has no parse callback.");
        break;
    }
    case kCheckUnsigned:
        inverted = range_inverted<parser_unsigned_number_node_t>(node);
        break;
    case kCheckSigned:
        inverted = range_inverted<parser_signed_number_node_t>(node);
        break;
    case kCheckAddress:
        inverted = range_inverted<parser_address_node_t>(node);
        break;
    default:
        break;
    }
    if (inverted)
        check_report(
            c, PARSER_CHECK_ERROR, index,
            "The lowest accepted value is above the highest, so no value "
            "is accepted.");
}

// Sets the node's kind and reports what is wrong with its own fields.
void classify(Checker &c, int32_t index) {
    CheckNode &n = c.nodes[index];
    const parser_node_t *node = n.node;
    if (node->type == PARSER_NODE_DYN_SUBTREE) {
        // The engine replaces it whatever its row holds.
        n.kind = kCheckDynSubtree;
        if (reinterpret_cast<const parser_dyn_subtree_node_t *>(node)
                ->generate == nullptr)
            check_report(c, PARSER_CHECK_WARNING, index,
                         "This dyn_subtree node has no generator, so it never "
                         "offers anything.");
        return;
    }
    // The range test comes first, as it guards the table read after it. Returning here leaves the
    // kind at kCheckOther, so the node's fields are not read as those of some particular record.
    if (node->type >= c.ops_count || c.tree->ops[node->type].parse == nullptr) {
        n.flags |= kCheckBroken;
        check_report(c, PARSER_CHECK_ERROR, index,
                     node->type >= c.ops_count
                         ? "The node's type has no row in the operations table."
                         : "The node's type has no parse operation.");
        return;
    }
    parser_parse_fn *parse = c.tree->ops[node->type].parse;
    // A parse function not in kKinds leaves the kind at kCheckOther, and check_fields then has
    // nothing to test.
    for (const OpsKind &k : kKinds)
        if (k.parse == parse)
            n.kind = k.kind;
    check_fields(c, index);
}

// Walks one list through its alternatives, adding the nodes not seen yet
// and queueing the lists they lead to (start is a copy: queueing may move
// the queue).
void walk_list(Checker &c, Starts &starts, Start start) {
    int32_t head = check_find(c, start.head);
    if (head != kCheckNone) {  // walked already, as a list or as a tail
        if (start.driver)
            c.nodes[head].flags |= kCheckDriverList;
        return;
    }
    // Each walk has its own stamp, which tells a node met earlier in this list from one that an
    // earlier walk added.
    uint32_t walk = ++c.stamp;
    int32_t previous = kCheckNone;
    for (const parser_node_t *p = start.head; p != nullptr && !c.out_of_memory;
         p = p->alternative) {
        int32_t i = check_find(c, p);
        // For A, B and back to A, the finding is placed on B. B's alt is left unset, so following
        // the alt indexes does not go round the loop. previous is valid here because the head was
        // not in the table when the walk began.
        if (i != kCheckNone && c.nodes[i].stamp == walk) {
            check_report(
                c, PARSER_CHECK_ERROR, previous,
                "The alternatives of this list lead back into the list, "
                "so walking it never ends.");
            return;
        }
        // The rest of the list is in the table already, so linking to it is enough. Those nodes
        // keep the parent of the walk that first reached them.
        if (i != kCheckNone) {  // joins a list walked before
            c.nodes[previous].alt = i;
            return;
        }
        i = check_add(c, p, start.parent);
        if (i == kCheckNone)
            return;
        c.nodes[i].stamp = walk;
        if (previous == kCheckNone && start.driver)
            c.nodes[i].flags |= kCheckDriverList;
        else if (previous != kCheckNone)
            c.nodes[previous].alt = i;
        // This has to come before check_subtree_of below, which depends on the kind and flags set
        // here.
        classify(c, i);
        push(c, starts, p->next, i, true);
        // The inner list gets the subtree node's own parent, since the subtree adds no word: its
        // words stand where the subtree node does. What follows the subtree was queued above with
        // the subtree node as parent.
        if (check_subtree_of(c.nodes[i]) != nullptr)
            push(c, starts, check_subtree_of(c.nodes[i])->root, start.parent,
                 false);
        previous = i;
    }
}

}  // namespace

void check_discover(Checker &c) {
    Starts starts;
    push(c, starts, c.tree->root, kCheckNone, true);
    // walk_list adds to the queue, so the count is read again on every turn. Lists are taken in
    // the order they were found, and a node's path is the one by which it was first reached.
    for (int32_t k = 0; k < starts.count && !c.out_of_memory; k++)
        walk_list(c, starts, starts.items[k]);
    free(starts.items);
    // Resolve the lists each node leads to.
    for (int32_t i = 0; i < c.count; i++) {
        // This waits until the walk is over because a node's next or inner list is usually not in
        // the table yet when the node is added. An empty list resolves to kCheckNone.
        CheckNode &n = c.nodes[i];
        n.next = check_find(c, n.node->next);
        if (check_subtree_of(n) != nullptr)
            n.inner = check_find(c, check_subtree_of(n)->root);
    }
}

// Returns the number of errors, so a grammar with only warnings gives zero. ops_count must be the
// number of rows in tree->ops, as it is the bound for reading them. A null report prints the
// findings.
int parser_check_tree(const parser_tree_t *tree, uint32_t ops_count,
                      parser_check_report_fn *report, void *arg) {
    Checker c{};
    c.tree = tree;
    c.ops_count = ops_count;
    c.report = report;
    c.arg = arg;
    // These cases return before anything is allocated, so there is nothing to free.
    if (tree == nullptr || tree->ops == nullptr || tree->root == nullptr) {
        check_report(c, PARSER_CHECK_ERROR, kCheckNone,
                     tree == nullptr ? "There is no grammar."
                     : tree->ops == nullptr
                         ? "The grammar has no operations table."
                         : "The grammar has no root list.");
        return c.errors;
    }
    check_discover(c);
    if (!c.out_of_memory && check_make_work(c)) {
        // A pass that ran out of memory has reported it; the ones after it
        // would report on what it left unfinished.
        check_summarise(c);
        if (!c.out_of_memory)
            check_walk_paths(c);
        if (!c.out_of_memory)
            check_siblings(c);
        if (!c.out_of_memory)
            check_left_recursion(c);
    }
    // Reached after success and failure alike; blocks that were not allocated are still null from
    // the zeroed Checker, and free ignores null.
    free(c.nodes);
    free(c.slots);
    free(c.work);
    return c.errors;
}
