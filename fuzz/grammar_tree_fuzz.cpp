// Fuzz target: grammar trees built from the input.  Up to 24 nodes of every
// type (and of types with no row or no parse operation), linked through
// next and alternative in any shape, with levels, ranges, keyword texts and
// flags, subtree records with and without loop checks, dynamic nodes and
// generators whose answers the input scripts.  The checker looks at each
// grammar first; every grammar it accepts (no error) then parses, completes,
// lists and shows help over the input's lines in both modes, with the
// checks of fuzz_parse.h; the lines run again on the grammar declared
// unchanging on one input in four (chosen from its bytes; every input in
// a replay).  Nothing may crash, hang, leak or read outside a record:
// every node is its own allocation of its record's size.
//
// Input: byte 0 the node count (1 to 24), byte 1 flags (bit 0 alternate
// syntax, bits 1-2 the user's level, bit 3 verbose, bit 4 full trace, bit 5
// a short operations table), byte 2 the word limit, byte 3 the buffer size,
// bytes 4-5 the root and alternate root, then four subtree records of two
// bytes (root, id), then eight bytes per node, then lines separated by '\n'.
// A node reference byte names node (b % (count + 1)); count means none.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "../tests/reliability/reliability_grammar.h"
#include "cliparse.h"
#include "fuzz_check.h"
#include "fuzz_parse.h"

namespace {

constexpr size_t kMaxLines = 6;
constexpr int kMaxNodes = 24;
constexpr int kRecords = 4;
constexpr size_t kHeaderSize = 6 + 2 * kRecords;
constexpr size_t kNodeSize = 8;
// The lines run again on the grammar declared on one input in this many:
// two runs more, on every input, took two thirds of the time.
constexpr uint32_t kDeclaredEvery = 4;

// Row 0 has no parse operation; 1 to 13 are the library's types in the
// rows of grammar_parts.h.
const parser_node_ops_t kOps[16] = {
    GRAMMAR_PARTS_LIBRARY_ROWS,
    PARSER_NODE_OPS(dynamic),      // 14: a dynamic node inside a list
    PARSER_NODE_OPS(dyn_subtree),  // 15: dyn_subtree operations, type 15
};
constexpr uint32_t kTypes = 18;  // 16 and 17 have no row

const char *const kWords[] = {"a",
                              "ab",
                              "abc",
                              "b",
                              "show",
                              "sh",
                              "SHOW",
                              "x y",
                              "",
                              "-",
                              "1",
                              "on",
                              "abcdefghijklmnopqrstuvwxyz0123456789abcd",
                              nullptr};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
const char *const kHelps[] = {"", "Help text",
                              "A rather longer help text "
                              "that goes on past the width of most screens",
                              nullptr};
const uint64_t kU64[] = {
    0, 1, 10, 100, 0x7fffffffffffffffull, 0x8000000000000000ull, ~0ull, 65535};
const int64_t kS64[] = {0, 1, -1, 100, -100, INT64_MAX, INT64_MIN, 9000};
const int32_t kLevels[] = {0, 0, 0, 1, 15, 16, -1, INT32_MAX};
const int32_t kUserLevels[] = {0, 1, 15, -1};

const char *word_at(uint8_t b) { return kWords[b % kWordCount]; }

/* ------------------------------------------------------------------------
 * Scripted client parts: each node record is followed by its script
 * ------------------------------------------------------------------------ */

struct Script {
    uint8_t a, b, c;
};

template <typename Record>
struct Scripted {
    Record record;
    Script script;
};

template <typename Record>
const Script &script_of(const parser_node_t *node) {
    return reinterpret_cast<const Scripted<Record> *>(node)->script;
}

const Script &dynamic_script(const parser_node_t *node) {
    return script_of<parser_dynamic_node_t>(node);
}

// The dynamic node's candidates: words of the dictionary, as many as its
// script says (sometimes more than the context can hold).
int candidate_count(const Script &s) {
    static const int kCounts[] = {
        0, 1, 2, 5, PARSER_MAX_CANDIDATES, PARSER_MAX_CANDIDATES + 1, 200, 3};
    return kCounts[s.b % 8];
}

const char *candidate(const Script &s, int i) {
    const char *w = word_at(static_cast<uint8_t>(s.c + i));
    return w != nullptr ? w : "z";
}

int dyn_parse(const char *word, const parser_node_t *node,
              parser_config_t *context, parser_results_t *results, int *match) {
    const Script &s = dynamic_script(node);
    // (a head may refuse in the results call what it matched in the probe)
    return reliability::candidates_parse(
        word, node, context, results, match, candidate_count(s),
        [&s](int i) { return candidate(s, i); }, (s.a & 0x10) != 0);
}

const char *dyn_expand(const char *word, const parser_node_t *node,
                       parser_config_t *context, int *match) {
    const Script &s = dynamic_script(node);
    // A careless head may report more than the candidates hold.
    int stored = reliability::candidates_expand(
        word, context, match, candidate_count(s),
        [&s](int i) { return candidate(s, i); },
        (s.a & 0x20) != 0 ? candidate_count(s) : 0);
    return stored > 0 && (s.a & 0x40) != 0 ? context->dyn_candidates[0]
                                           : nullptr;
}

void dyn_help(const parser_node_t *node, parser_config_t *context) {
    const Script &s = dynamic_script(node);
    for (int i = 0; i < candidate_count(s) && i < 4; i++)
        parser_display_help_text(candidate(s, i), 0, "A candidate", context);
}

void dyn_debug(const parser_node_t *) {}

const parser_dynamic_ops_t kFullCallbacks = {dyn_parse, dyn_expand, dyn_help,
                                             dyn_debug};
const parser_dynamic_ops_t kParseOnly = {dyn_parse, nullptr, nullptr, nullptr};
const parser_dynamic_ops_t kNoParse = {nullptr, dyn_expand, dyn_help, nullptr};
const parser_dynamic_ops_t *const kCallbacks[] = {
    &kFullCallbacks, &kFullCallbacks, &kParseOnly, &kNoParse, nullptr};

// A generator builds keywords from the dictionary, fails, gives nothing or
// hands bad entries to the constructor, as its script says.
int generate(const parser_node_t *node, parser_config_t *context,
             parser_node_t **header) {
    const Script &s = script_of<parser_dyn_subtree_node_t>(node);
    switch (s.b % 8) {
    case 0:
        return 1;
    case 1:
        *header = nullptr;
        return 0;
    default:
        break;
    }
    parser_dyn_entry_t entries[6] = {};
    uint32_t count = 1 + (s.c % 6);
    for (uint32_t i = 0; i < count; i++) {
        const char *w = word_at(static_cast<uint8_t>(s.a + i));
        strncpy(entries[i].keyword, w != nullptr ? w : "zz",
                PARSER_DYN_KEYWORD_SIZE);  // a long word fills the field
        strcpy(entries[i].help, "Generated");
        entries[i].result_value.u64 = i;
        entries[i].save_result = static_cast<int32_t>((s.c >> 3) & 1);
    }
    if (s.b % 8 == 2)
        entries[0].help[0] = '\0';  // refused by the constructor
    *header = parser_construct_dyn_subtree(node, context, count, entries);
    return 0;
}

/* ------------------------------------------------------------------------
 * Actions: check the results block they are given
 * ------------------------------------------------------------------------ */

void check_block(const parser_config_t *context,
                 const parser_results_t *results, int depth) {
    FUZZ_CHECK(depth <= PARSER_STACK_DEPTH + 1);
    FUZZ_CHECK(results->count <= PARSER_MAX_RESULTS);
    for (uint32_t i = 0; i < results->count; i++) {
        const parser_result_t &e = results->entries[i];
        FUZZ_CHECK(e.kind <= PARSER_VALUE_ADDRESS);
        FUZZ_CHECK(e.node != nullptr);
        if (e.kind == PARSER_VALUE_STRING)
            FUZZ_CHECK(e.value.string >= context->buffer &&
                       e.value.string < context->buffer + context->buffer_size);
        if (e.kind == PARSER_VALUE_SUBTREE && e.subtree != nullptr)
            check_block(context, e.subtree, depth + 1);
    }
}

void checking_action(parser_config_t *context, parser_results_t *results,
                     void *) {
    check_block(context, results, 0);
}

/* ------------------------------------------------------------------------
 * Building the grammar
 * ------------------------------------------------------------------------ */

struct Grammar {
    int count = 0;
    parser_node_t *nodes[kMaxNodes] = {};
    parser_subtree_t records[kRecords] = {};
    parser_tree_t tree = {};
    parser_tree_t alt_tree = {};

    const parser_node_t *at(uint8_t b) const {
        int i = b % (count + 1);
        return i == count ? nullptr : nodes[i];
    }
    ~Grammar() {
        for (parser_node_t *n : nodes)
            free(n);
    }
};

template <typename Record>
parser_node_t *head_of(Record *r) {
    return &r->node;
}
parser_node_t *head_of(parser_node_t *r) { return r; }

template <typename Record>
Record *make(parser_node_t **slot, const Script &script) {
    auto *s =
        static_cast<Scripted<Record> *>(calloc(1, sizeof(Scripted<Record>)));
    FUZZ_CHECK(s != nullptr);
    s->script = script;
    *slot = head_of(&s->record);
    return &s->record;
}

// Allocates node i as the record its type needs, with its own fields.
void make_node(Grammar &g, int i, uint32_t type, const Script &s) {
    parser_node_t **slot = &g.nodes[i];
    switch (type) {
    case 3: {
        auto *r = make<parser_boolean_node_t>(slot, s);
        r->true_text = (s.c & 1) != 0 ? word_at(s.a) : nullptr;
        r->false_text = (s.c & 2) != 0 ? word_at(s.b) : nullptr;
        break;
    }
    case 4:
    case 15: {
        auto *r = make<parser_dyn_subtree_node_t>(slot, s);
        r->subtree = (s.c & 0x10) != 0 ? &g.records[s.a % kRecords] : nullptr;
        r->loop_check = (s.c >> 2) & 1;
        r->generate = (s.c & 0x20) != 0 ? nullptr : generate;
        r->dyn_id = (s.c >> 6) & 3;
        break;
    }
    case 5: {
        auto *r = make<parser_end_of_line_node_t>(slot, s);
        r->action = (s.a & 1) != 0 ? checking_action : nullptr;
        break;
    }
    case 6: {
        auto *r = make<parser_subtree_node_t>(slot, s);
        r->subtree = s.a % (kRecords + 1) == kRecords
                         ? nullptr
                         : &g.records[s.a % (kRecords + 1)];
        r->loop_check = (s.c >> 2) & 1;
        break;
    }
    case 7: {
        auto *r = make<parser_unsigned_number_node_t>(slot, s);
        r->min = kU64[s.a % 8];
        r->max = kU64[s.b % 8];
        break;
    }
    case 8: {
        auto *r = make<parser_signed_number_node_t>(slot, s);
        r->min = kS64[s.a % 8];
        r->max = kS64[s.b % 8];
        break;
    }
    case 9: {
        auto *r = make<parser_keyword_node_t>(slot, s);
        r->keyword = word_at(s.a);
        r->hidden = (s.c >> 2) & 1;
        r->save_result = (s.c >> 3) & 1;
        r->result_value.u64 = s.b;
        r->ignore_case = (s.c >> 4) & 1;
        break;
    }
    case 10: {
        auto *r = make<parser_address_node_t>(slot, s);
        r->min = static_cast<uintptr_t>(kU64[s.a % 8]);
        r->max = static_cast<uintptr_t>(kU64[s.b % 8]);
        break;
    }
    case 11:
        make<parser_ipaddress_node_t>(slot, s)->allow_names = s.a & 1;
        break;
    case 1:
    case 14:
        make<parser_dynamic_node_t>(slot, s)->callbacks = kCallbacks[s.a % 5];
        break;
    default:  // string, ipmask, ethaddress and the types with no operations
        make<parser_node_t>(slot, s);
        break;
    }
    (*slot)->type = type;
}

// Builds the grammar; returns the size of the grammar part of the input,
// or 0 when the input is too short.
size_t build(Grammar &g, const uint8_t *data, size_t size) {
    if (size < kHeaderSize)
        return 0;
    g.count = 1 + data[0] % kMaxNodes;
    size_t used = kHeaderSize + kNodeSize * static_cast<size_t>(g.count);
    if (size < used)
        return 0;
    const uint8_t *p = data + kHeaderSize;
    for (int i = 0; i < g.count; i++, p += kNodeSize)
        make_node(g, i, p[0] % kTypes, Script{p[4], p[5], p[6]});
    p = data + kHeaderSize;
    for (int i = 0; i < g.count; i++, p += kNodeSize) {
        parser_node_t *n = g.nodes[i];
        n->next = g.at(p[1]);
        n->alternative = g.at(p[2]);
        n->level = kLevels[p[3] % 8];
        n->help = kHelps[(p[3] >> 3) % 4];
    }
    for (int r = 0; r < kRecords; r++) {
        g.records[r].root = g.at(data[6 + 2 * r]);
        g.records[r].id = static_cast<int8_t>(data[7 + 2 * r]);
    }
    g.tree = {g.at(data[4]), kOps};
    g.alt_tree = {g.at(data[5]) != nullptr ? g.at(data[5]) : g.tree.root, kOps};
    return used;
}

void count_errors(int severity, const parser_node_t *, const char *message,
                  void *arg) {
    FUZZ_CHECK(message != nullptr);
    if (severity == PARSER_CHECK_ERROR)
        ++*static_cast<int *>(arg);
}

// The checker's verdict on both grammars: true when neither has an error.
bool accepted(const Grammar &g, uint32_t ops_count) {
    int errors = 0;
    int returned = parser_check_tree(&g.tree, ops_count, count_errors, &errors);
    FUZZ_CHECK(returned == errors);
    if (errors != 0 || g.alt_tree.root == g.tree.root)
        return errors == 0;
    returned = parser_check_tree(&g.alt_tree, ops_count, count_errors, &errors);
    return errors == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Grammar g;
    size_t used = build(g, data, size);
    if (used == 0)
        return 0;
    uint8_t flags = data[1];
    uint32_t ops_count = (flags & 0x20) != 0 ? data[3] % 16 : 16;
    fuzz_parse::use_sink();
    if (!accepted(g, ops_count)) {
        parser_io_vector_set(nullptr);
        return 0;
    }
    fuzz_parse::Shape shape;
    shape.verbose = (flags >> 3) & 1;
    shape.word_limit = data[2] % 64;
    shape.size_mode = data[3] & 3;
    shape.size_param = data[3] >> 2;
    shape.declared = fuzz_replay || fuzz_hash(data, size) % kDeclaredEvery == 0;
    parser_debug_level = (flags & 0x10) != 0 ? 9 : 0;

    fuzz_parse::run_lines(&g.tree, &g.alt_tree, flags & 1,
                          kUserLevels[(flags >> 1) & 3], data + used,
                          size - used, kMaxLines, shape);
    return 0;
}
