// The grammar checker on small grammars, each with one fault (or one legal
// shape that looks like a fault): every finding with its severity and its
// path, and nothing on the legal shapes.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "alloc_fail.h"
#include "check/check_support.h"
#include "grammar_parts.h"
#include "support.h"

namespace {

using check_test::Findings;

using namespace grammar_parts;

// The rows after the library's types: a client type, and one without a
// parse operation.
enum : uint32_t {
    kClient = 14,
    kNoParse = 15,
    kRows = 16,
};

int called;  // client callbacks the checker must never call

int client_parse(const char *, const parser_node_t *, parser_config_t *,
                 parser_results_t *, int *match) {
    called++;
    *match = PARSER_MATCH_NONE;
    return 0;
}

int generate(const parser_node_t *, parser_config_t *, parser_node_t **) {
    called++;
    return 1;
}

const parser_dynamic_ops_t kCallbacks = {client_parse, nullptr, nullptr,
                                         nullptr};

const parser_node_ops_t kOps[kRows] = {
    GRAMMAR_PARTS_LIBRARY_ROWS,
    {client_parse, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

#define EOL(name, level)                     \
    const parser_end_of_line_node_t name = { \
        {kEndOfLine, nullptr, nullptr, "", level}, nullptr, nullptr}
#define KW(name, text, next, alt)        \
    const parser_keyword_node_t name = { \
        {kKeyword, next, alt, "", 0}, text, 0, 0, {0}, 0}
#define KW_AT(name, text, next, alt, level, ignore_case) \
    const parser_keyword_node_t name = {                 \
        {kKeyword, next, alt, "", level}, text, 0, 0, {0}, ignore_case}
#define NUMBER(name, min, max, next, alt)        \
    const parser_unsigned_number_node_t name = { \
        {kUnsigned, next, alt, "", 0}, max, min}
#define SUB(name, tree, next, alt, loop_check) \
    const parser_subtree_node_t name = {       \
        {kSubtree, next, alt, "", 0}, tree, loop_check}
#define PLAIN(name, type, next, alt) \
    const parser_node_t name = {type, next, alt, "", 0}

EOL(eol, 0);

// An alternative chain that comes back to itself.
namespace cycle {
extern const parser_keyword_node_t a;
KW(b, "b", &eol.node, &a.node);
KW(a, "a", &eol.node, &b.node);
}  // namespace cycle

// Broken nodes: a type past the table, a row without parse, no keyword
// text, no subtree record, an inverted range of each number type, a
// dynamic node without callbacks; a client type is walked through.
namespace broken {
PLAIN(past_table, 20, &eol.node, nullptr);
PLAIN(no_parse, kNoParse, &eol.node, &past_table);
KW(no_text, nullptr, &eol.node, nullptr);
PLAIN(client, kClient, &no_text.node, nullptr);
KW(via_client, "client", &client, &no_parse);
SUB(no_record, nullptr, &eol.node, nullptr, 0);
KW(sub, "sub", &no_record.node, &via_client.node);
NUMBER(inverted_u, 10, 1, &eol.node, nullptr);
const parser_signed_number_node_t inverted_s = {
    {kSigned, &eol.node, &inverted_u.node, "", 0}, -5, 5};
const parser_address_node_t inverted_a = {
    {kAddress, &eol.node, &inverted_s.node, "", 0}, 1, 2};
KW(set, "set", &inverted_a.node, &sub.node);
const parser_dynamic_node_t no_callbacks = {
    {kDynamic, &eol.node, nullptr, "", 0}, nullptr};
KW(dyn, "dyn", &no_callbacks.node, &set.node);
// A type one past the table's last row.
PLAIN(at_table_end, kRows, &eol.node, nullptr);
}  // namespace broken

// Left recursion: a subtree whose list holds a subtree node back into it.
namespace left {
extern const parser_subtree_node_t again;
const parser_subtree_t tree = {&again.node, 70};
KW(x, "x", &eol.node, nullptr);
SUB(again, &tree, nullptr, &x.node, 0);
SUB(outer, &tree, nullptr, nullptr, 0);
KW(loop, "loop", &outer.node, nullptr);
}  // namespace left

// The same through two subtrees, the inner one with a loop check.
namespace checked_left {
extern const parser_subtree_node_t to_a;
extern const parser_subtree_node_t to_b;
const parser_subtree_t tree_a = {&to_b.node, 1};
const parser_subtree_t tree_b = {&to_a.node, 2};
SUB(to_b, &tree_b, &eol.node, nullptr, 0);
SUB(to_a, &tree_a, nullptr, nullptr, 1);
}  // namespace checked_left

// Found by the grammar-tree fuzz target: loop-checked left recursion through
// two subtree nodes of one list doubles the ways down with every level, so
// listing the level walked 2^32 lists.
namespace branching_left {
extern const parser_subtree_node_t first;
const parser_subtree_t tree = {&first.node, 3};
SUB(second, &tree, &eol.node, &eol.node, 1);
SUB(first, &tree, &eol.node, &second.node, 1);
KW(top, "top", &first.node, nullptr);
}  // namespace branching_left

// Legal recursion: words repeat after a word was matched, and options loop
// back to their list through next (each option once, by loop check).
namespace legal {
extern const parser_subtree_node_t opt_count;
PLAIN(word, kString, &word, &eol.node);
KW(words, "words", &word, nullptr);
NUMBER(count_value, 1, 100, nullptr, nullptr);
KW(count_kw, "count", &count_value.node, nullptr);
const parser_subtree_t count_tree = {&count_kw.node, 1};
NUMBER(size_value, 1, 100, nullptr, nullptr);
KW(size_kw, "size", &size_value.node, nullptr);
const parser_subtree_t size_tree = {&size_kw.node, 2};
SUB(opt_size, &size_tree, &opt_count.node, &eol.node, 1);
SUB(opt_count, &count_tree, &opt_count.node, &opt_size.node, 1);
KW(ping, "ping", &opt_count.node, &words.node);
// Prefixes, case variants that differ, the same word in other lists.
KW_AT(show_upper, "Show", &eol.node, nullptr, 0, 0);
KW_AT(show_lower, "show", &eol.node, &show_upper.node, 0, 0);
KW(sh, "sh", &ping.node, &show_lower.node);
KW(ip, "ip", &ping.node, &sh.node);
// A generated subtree and a dynamic head: their callbacks are not called.
const parser_dyn_subtree_node_t generated = {
    {kDynSubtree, &eol.node, nullptr, "", 0}, nullptr, 0, generate, 0, 1};
const parser_dynamic_node_t dyn_head = {{kDynamic, &eol.node, nullptr, "", 0},
                                        &kCallbacks};
KW(names, "names", &generated.node, &ip.node);
KW(hosts, "hosts", &dyn_head.node, &names.node);
// Ranges one after another; a privileged word before a plain end of line.
NUMBER(high, 11, 20, &eol.node, nullptr);
NUMBER(low, 1, 10, &eol.node, &high.node);
KW(vlan, "vlan", &low.node, &hosts.node);
KW_AT(reload, "reload", &eol.node, &vlan.node, 15, 0);
}  // namespace legal

// Siblings that hide each other.
namespace siblings {
KW(show2, "show", &eol.node, nullptr);
KW(show1, "show", &eol.node, &show2.node);
KW_AT(exit2, "EXIT", &eol.node, nullptr, 0, 0);
KW_AT(exit1, "exit", &eol.node, &exit2.node, 0, 1);
KW(inner_clock, "clock", &eol.node, nullptr);
const parser_subtree_t clock_tree = {&inner_clock.node, 3};
SUB(clock_sub, &clock_tree, nullptr, nullptr, 0);
KW(clock, "clock", &eol.node, &clock_sub.node);
NUMBER(narrow, 5, 9, &eol.node, nullptr);
NUMBER(wide, 1, 100, &eol.node, &narrow.node);
PLAIN(text2, kString, &eol.node, nullptr);
PLAIN(text1, kString, &eol.node, &text2);
KW(words, "words", &text1, nullptr);
KW(number, "number", &wide.node, &words.node);
KW(time, "time", &clock.node, &number.node);
KW(top, "top", &exit1.node, &time.node);
KW(cmd, "cmd", &show1.node, &top.node);
const parser_dynamic_node_t dyn_head = {{kDynamic, &eol.node, &eol.node, "", 0},
                                        &kCallbacks};
KW(dyn, "dyn", &dyn_head.node, &cmd.node);
}  // namespace siblings

// Paths that never end, and an end above the words that lead to it.
namespace dead {
KW(tail, "tail", nullptr, nullptr);
const parser_subtree_t tail_tree = {&tail.node, 5};
SUB(tail_sub, &tail_tree, nullptr, nullptr, 0);
KW(opt, "opt", &tail_sub.node, nullptr);
const parser_subtree_t empty_tree = {nullptr, 6};
SUB(empty, &empty_tree, &eol.node, nullptr, 0);
KW(hollow, "hollow", &empty.node, &opt.node);
const parser_dyn_subtree_node_t no_generator = {
    {kDynSubtree, &eol.node, nullptr, "", 0}, nullptr, 0, nullptr, 0, 2};
KW(gen, "gen", &no_generator.node, &hollow.node);
EOL(eol_admin, 15);
KW(reload, "reload", &eol_admin.node, &gen.node);
KW(interfaces, "interfaces", nullptr, nullptr);
KW(show, "show", &interfaces.node, &reload.node);
// The words of a subtree go on after it, into a path that ends: only its
// end is blamed.
KW(x, "x", nullptr, nullptr);
const parser_subtree_t x_tree = {&x.node, 7};
KW(z, "z", nullptr, nullptr);
SUB(x_sub, &x_tree, &z.node, nullptr, 0);
KW(wrap, "wrap", &x_sub.node, &show.node);
}  // namespace dead

// Paths that go round for ever without an end of line: a word that
// repeats, two keywords that lead into each other, and a number that
// repeats inside a subtree, whose end of line after it is never reached.
namespace endless {
PLAIN(spin_word, kString, &spin_word, nullptr);
KW(spin, "spin", &spin_word, nullptr);
extern const parser_keyword_node_t pong;
KW(ping, "ping", &pong.node, nullptr);
KW(pong, "pong", &ping.node, nullptr);
KW(rally, "rally", &ping.node, &spin.node);
NUMBER(inner_number, 1, 9, &inner_number.node, nullptr);
const parser_subtree_t inner_tree = {&inner_number.node, 8};
SUB(inner_sub, &inner_tree, &eol.node, nullptr, 0);
KW(nest, "nest", &inner_sub.node, &rally.node);
}  // namespace endless

#undef EOL
#undef KW
#undef KW_AT
#undef NUMBER
#undef SUB
#undef PLAIN

struct Case {
    const char *name;
    parser_tree_t tree;
    std::vector<std::pair<int, std::string>> expected;  // in report order
};

constexpr int E = PARSER_CHECK_ERROR;
constexpr int W = PARSER_CHECK_WARNING;

const Case kCases[] = {
    {"alternative cycle",
     {&cycle::a.node, kOps},
     {{E,
       "b: The alternatives of this list lead back into the list, so "
       "walking it never ends."}}},
    {"broken nodes",
     {&broken::dyn.node, kOps},
     {{E, "<type 15>: The node's type has no parse operation."},
      {E, "<type 20>: The node's type has no row in the operations table."},
      {E, "dyn <dynamic>: The dynamic node has no parse callback."},
      {E,
       "set <address>: The lowest accepted value is above the highest, "
       "so no value is accepted."},
      {E,
       "set <number>: The lowest accepted value is above the highest, so "
       "no value is accepted."},
      {E,
       "set <number>: The lowest accepted value is above the highest, so "
       "no value is accepted."},
      {E, "sub: The subtree node has no subtree record."},
      {E, "client <type 14> <keyword>: The keyword has no text."}}},
    {"left recursion",
     {&left::loop.node, kOps},
     {{E,
       "loop: This subtree can be entered again before a word is "
       "matched, and no loop check stops it."}}},
    {"left recursion behind a loop check",
     {&checked_left::to_b.node, kOps},
     {{W,
       "(the start of a list): This subtree can be entered again before "
       "a word is matched; its loop check stops that only on later "
       "words."},
      {W,
       "(the start of a list): This subtree can be entered again before "
       "a word is matched; its loop check stops that only on later "
       "words."}}},
    {"legal shapes", {&legal::reload.node, kOps}, {}},
    {"siblings",
     {&siblings::dyn.node, kOps},
     {{W,
       "dyn <carriage return>: A dynamic node heads this list, so this "
       "node and the ones after it are never tried."},
      {E,
       "cmd show: Another keyword at this level accepts the same words, "
       "so typed in full only the first is chosen and abbreviated neither "
       "is."},
      {E,
       "top EXIT: Another keyword at this level accepts the same words, "
       "so typed in full only the first is chosen and abbreviated neither "
       "is."},
      {E,
       "time clock: Another keyword at this level accepts the same "
       "words, so typed in full only the first is chosen and abbreviated "
       "neither is."},
      {W,
       "number <number>: An earlier number at this level accepts every "
       "value of this one, so it is never chosen."},
      {W,
       "words <word>: Another <word> at this level takes every word as "
       "well, so each word is ambiguous."}}},
    {"dead ends",
     {&dead::wrap.node, kOps},
     {{W,
       "gen <generated>: This dyn_subtree node has no generator, so it "
       "never offers anything."},
      {W, "hollow: The subtree's node list is empty, so it never matches."},
      {W,
       "show interfaces: The path ends here without an end of line, so "
       "the command can never be completed."},
      {W,
       "wrap z: The path ends here without an end of line, so the command "
       "can never be completed."},
      {W,
       "opt tail: The path ends here without an end of line, so the "
       "command can never be completed."},
      {W,
       "reload <carriage return>: This end of line needs a higher level "
       "than the words that lead to it, so the command is listed but "
       "cannot be completed."}}},
    {"endless loops",
     {&endless::nest.node, kOps},
     {{W,
       "nest <number>: The path loops here without an end of line, so the "
       "command can never be completed."},
      {W,
       "rally ping: The path loops here without an end of line, so the "
       "command can never be completed."},
      {W,
       "spin <word>: The path loops here without an end of line, so the "
       "command can never be completed."}}},
    {"no grammar", {nullptr, kOps}, {{E, "The grammar has no root list."}}},
    {"no table",
     {&eol.node, nullptr},
     {{E, "The grammar has no operations table."}}},
    {"a type one past the table",
     {&broken::at_table_end, kOps},
     {{E, "<type 16>: The node's type has no row in the operations table."}}},
    {"left recursion through two subtree nodes",
     {&branching_left::top.node, kOps},
     {{W,
       "top: This subtree can be entered again before a word is matched; "
       "its loop check stops that only on later words."},
      {E,
       "top: This subtree can be entered again before a word is matched "
       "through more than one subtree node, so matching, completing and "
       "listing the level take time that grows exponentially."}}},
};

TEST(CheckTree, ReportsEachHostileShapeWithItsPath) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        called = 0;
        Findings f = Findings::of(&c.tree, kRows);
        std::vector<std::pair<int, std::string>> got;
        int errors = 0;
        for (const auto &finding : f.all) {
            got.emplace_back(finding.severity, finding.message);
            errors += finding.severity == E;
        }
        EXPECT_EQ(got, c.expected) << f.text();
        EXPECT_EQ(f.errors, errors);
        EXPECT_EQ(called, 0) << "a client callback was called";
    }
    Findings none;
    EXPECT_EQ(parser_check_tree(nullptr, 0, Findings::collect, &none), 1);
    EXPECT_EQ(none.text(), "Error: There is no grammar.\n");
}

TEST(CheckTree, FindingsOnNodesNameTheNode) {
    Findings f = Findings::of(&kCases[1].tree, kRows);
    ASSERT_FALSE(f.all.empty());
    EXPECT_EQ(f.all.front().node, &broken::no_parse);
    EXPECT_EQ(Findings::of(&kCases[8].tree, kRows).all.at(0).node, nullptr);
}

TEST(CheckTree, WithoutReportPrintsEachFinding) {
    test::IoCapture io;
    const parser_tree_t tree = {&dead::show.node, kOps};
    EXPECT_EQ(parser_check_tree(&tree, kRows, nullptr, nullptr), 0);
    std::string out = io.take();
    EXPECT_NE(out.find("Warning: show interfaces: The path ends here without "
                       "an end of line, so the command can never be "
                       "completed.\n"),
              std::string::npos)
        << out;
    const parser_tree_t cycle_tree = {&cycle::a.node, kOps};
    EXPECT_EQ(parser_check_tree(&cycle_tree, kRows, nullptr, nullptr), 1);
    EXPECT_EQ(io.take(),
              "Error: b: The alternatives of this list lead back into the "
              "list, so walking it never ends.\n");
}

// A grammar wide enough that every table of the checker grows while it
// walks: 300 commands of two keywords each.
TEST(CheckTree, ChecksAGrammarWhoseTablesGrow) {
    constexpr int kCommands = 300;
    static char names[kCommands][8];
    static parser_keyword_node_t first[kCommands];
    static parser_keyword_node_t second[kCommands];
    for (int i = 0; i < kCommands; i++) {
        snprintf(names[i], sizeof names[i], "k%d", i);
        second[i] = {{kKeyword, &eol.node, nullptr, "", 0}, "go", 0, 0, {0}, 0};
        first[i] = {{kKeyword, &second[i].node,
                     i + 1 < kCommands ? &first[i + 1].node : nullptr, "", 0},
                    names[i],
                    0,
                    0,
                    {0},
                    0};
    }
    const parser_tree_t tree = {&first[0].node, kOps};
    Findings f = Findings::of(&tree, kRows);
    EXPECT_TRUE(f.all.empty()) << f.text();
    second[kCommands - 1].keyword = "k0";  // not a sibling of the first k0
    first[kCommands - 1].keyword = "k0";
    f = Findings::of(&tree, kRows);
    ASSERT_EQ(f.all.size(), 1u) << f.text();
    EXPECT_EQ(f.all[0].node, &first[kCommands - 1].node);
}

// Subtrees nested as deep as the search's stack of descents, and one
// deeper: the checker blames the subtree that the parse cannot enter, and
// the parse agrees.
TEST(CheckTree, SubtreesNestedPastTheDescentStack) {
    const parser_keyword_node_t deep = {
        {kKeyword, &eol.node, nullptr, "", 0}, "deep", 0, 0, {0}, 0};
    for (int nested : {PARSER_STACK_DEPTH, PARSER_STACK_DEPTH + 1}) {
        SCOPED_TRACE(nested);
        std::vector<parser_subtree_node_t> nodes(nested);
        std::vector<parser_subtree_t> trees(nested);
        for (int k = nested - 1; k >= 0; k--) {
            trees[k] = {k + 1 < nested ? &nodes[k + 1].node : &deep.node,
                        k + 1};
            nodes[k] = {{kSubtree, nullptr, nullptr, "", 0}, &trees[k], 0};
        }
        const parser_keyword_node_t nest = {
            {kKeyword, &nodes[0].node, nullptr, "", 0}, "nest", 0, 0, {0}, 0};
        const parser_tree_t tree = {&nest.node, kOps};
        Findings f = Findings::of(&tree, kRows);
        test::IoCapture io;
        test::Context c;
        c.ctx.tree = &tree;
        int status = parser_parse_string("nest deep", &c.ctx, 0);
        if (nested == PARSER_STACK_DEPTH) {
            EXPECT_TRUE(f.all.empty()) << f.text();
            EXPECT_EQ(status, PARSER_SUCCESS);
            continue;
        }
        ASSERT_EQ(f.all.size(), 1u) << f.text();
        EXPECT_EQ(f.all[0].severity, W);
        EXPECT_EQ(f.all[0].node, &nodes[nested - 1].node);
        EXPECT_EQ(f.all[0].message,
                  "nest: This subtree is in 10 others, so the parse never "
                  "enters it.");
        EXPECT_NE(status, PARSER_SUCCESS);
        EXPECT_NE(io.take().find("Subtree parse failed"), std::string::npos);
    }
}

void ignore(int, const parser_node_t *, const char *, void *) {}

// Every allocation the checker makes may fail: it reports that as an error,
// never crashes and leaves nothing allocated.
TEST(CheckTree, FailedAllocationsAreReportedAndLeakNothing) {
    const parser_tree_t tree = {&legal::reload.node, kOps};
    unsigned calls;
    {
        alloc_fail::Plan plan(alloc_fail::Plan::kCount);
        EXPECT_EQ(parser_check_tree(&tree, kRows, ignore, nullptr), 0);
        calls = alloc_fail::calls();
        EXPECT_EQ(alloc_fail::live(), 0u);
    }
    ASSERT_GT(calls, 0u);
    for (unsigned k = 1; k <= calls; k++) {
        SCOPED_TRACE(k);
        alloc_fail::Plan plan(alloc_fail::Plan::kNth, k);
        EXPECT_EQ(parser_check_tree(&tree, kRows, ignore, nullptr), 1);
        EXPECT_EQ(alloc_fail::live(), 0u);
    }
}

}  // namespace
