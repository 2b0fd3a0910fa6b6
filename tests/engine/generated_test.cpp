// Dynamic nodes, generated subtrees and their tracking: construction,
// generation, the holds of a running parse and release exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/engine_private.h"
#include "grammar_fixture.h"
#include "support.h"

namespace {

// The position in the list becomes the stored value: entries({"eth0", "eth1"}) gives eth0 the
// value 100 and eth1 the value 101, which the action texts further down show as K100 and K101.
// Sizing the vector value-initialises the entries, so bytes not written here are zero.
std::vector<parser_dyn_entry_t> entries(std::vector<const char *> keywords) {
    std::vector<parser_dyn_entry_t> list(keywords.size());
    for (size_t i = 0; i < keywords.size(); i++) {
        strcpy(list[i].keyword, keywords[i]);
        snprintf(list[i].help, sizeof list[i].help, "Help %s", keywords[i]);
        list[i].result_value.u64 = 100 + i;
        list[i].save_result = 1;
    }
    return list;
}

// Follows the alternative links from the subtree's root, one link per index, and gives null when
// the chain is shorter than that. The header must already have its subtree, because the root is
// read without a check.
const parser_keyword_node_t *keyword_at(const parser_node_t *header,
                                        int index) {
    const parser_node_t *node = engine_subtree(header)->root;
    for (int i = 0; i < index && node != nullptr; i++)
        node = node->alternative;
    // The cast relies on the parser_node_t being the first member of a keyword node.
    return reinterpret_cast<const parser_keyword_node_t *>(node);
}

// A dyn_subtree node of subtree id 3, with no generator and nothing around it.
const parser_dyn_subtree_node_t kTemplate = {
    {fixture::kDynSubtree, nullptr, nullptr, "", 0}, nullptr, 0, nullptr, 0, 3};

// One bad entry refuses the whole list, even when the entries before it are good. Each refusal
// returns null, so there is no header to free here.
TEST(ConstructDynSubtree, RefusesNoEntriesAndEmptyTexts) {
    test::Context t;
    auto list = entries({"a", "b"});
    EXPECT_EQ(
        parser_construct_dyn_subtree(&kTemplate.node, &t.ctx, 0, list.data()),
        nullptr);
    // The second entry is spoiled, not the first, so a check of the first entry alone would not
    // pass.
    list[1].keyword[0] = '\0';
    EXPECT_EQ(
        parser_construct_dyn_subtree(&kTemplate.node, &t.ctx, 2, list.data()),
        nullptr);
    // Rebuilt so that the empty help text is the only thing left to refuse.
    list = entries({"a", "b"});
    list[0].help[0] = '\0';
    EXPECT_EQ(
        parser_construct_dyn_subtree(&kTemplate.node, &t.ctx, 2, list.data()),
        nullptr);
}

// The template's fields hold values that stand out (level 3, loop_check 1, dyn_id 17, two
// different neighbours), so a field left out of the copy shows up as a mismatch. The one free at
// the end has to cover the header, its keywords and their texts.
TEST(ConstructDynSubtree, BuildsOneBlockOfHeaderKeywordsAndEntryCopy) {
    test::Context t;
    parser_keyword_node_t next = {
        {fixture::kKeyword, nullptr, nullptr, "", 0}, "n", 0, 0, {0}, 0};
    // A copy with an address of its own, so that swapping next and alternative in the header would
    // be noticed.
    parser_keyword_node_t alt = next;
    // Only the address of this function matters to the checks: the header must carry the same
    // generator as its template.
    auto gen = [](const parser_node_t *, parser_config_t *, parser_node_t **) {
        return 1;
    };
    parser_dyn_subtree_node_t tmpl = {
        {fixture::kDynSubtree, &next.node, &alt.node, "tmpl help", 3},
        nullptr,
        1,
        gen,
        0,
        17};
    auto list = entries({"eth0", "eth1", "eth2"});
    parser_node_t *header =
        parser_construct_dyn_subtree(&tmpl.node, &t.ctx, 3, list.data());
    ASSERT_NE(header, nullptr);
    list = entries({"xxxx", "yyyy", "zzzz"});  // the copy is independent
    const auto *h = reinterpret_cast<const parser_dyn_subtree_node_t *>(header);
    EXPECT_EQ(h->node.type, uint32_t{PARSER_NODE_DYN_SUBTREE});
    EXPECT_EQ(h->node.next, &next.node);
    EXPECT_EQ(h->node.alternative, &alt.node);
    EXPECT_STREQ(h->node.help, "tmpl help");
    EXPECT_EQ(h->node.level, 3);
    EXPECT_EQ(h->loop_check, 1);
    EXPECT_EQ(h->generate, tmpl.generate);
    // The template has 0 here, so this flag is set by the construction and not copied.
    EXPECT_EQ(h->generated, 1);
    EXPECT_EQ(h->dyn_id, 17);
    ASSERT_NE(h->subtree, nullptr);
    EXPECT_EQ(h->subtree->id, PARSER_DYN_SUBTREE_ID);
    // The literal pins the number itself, because the expected action texts spell it out as
    // T1683574337. Changing the constant means changing those texts too.
    EXPECT_EQ(h->subtree->id, 1683574337);
    const char *names[] = {"eth0", "eth1", "eth2"};
    for (int i = 0; i < 3; i++) {
        const parser_keyword_node_t *kw = keyword_at(header, i);
        ASSERT_NE(kw, nullptr);
        EXPECT_EQ(kw->node.type, uint32_t{PARSER_NODE_KEYWORD});
        EXPECT_EQ(kw->node.next, nullptr);
        EXPECT_EQ(kw->node.level, 0);
        EXPECT_STREQ(kw->keyword, names[i]);
        // Compares addresses, not texts: the help pointer must point into the copied entry, where
        // the help field starts right after the keyword field.
        EXPECT_EQ(kw->node.help, kw->keyword + PARSER_DYN_KEYWORD_SIZE);
        EXPECT_STREQ(kw->node.help, (std::string("Help ") + names[i]).c_str());
        EXPECT_EQ(kw->hidden, 0);
        EXPECT_EQ(kw->save_result, 1);
        EXPECT_EQ(kw->result_value.u64, 100u + i);
        EXPECT_EQ(kw->ignore_case, 1);
    }
    // The null link ends the list; a walk along the alternatives has nothing else to stop it.
    EXPECT_EQ(keyword_at(header, 2)->node.alternative, nullptr);
    free(header);
}

// Only the value 1 makes the generated keywords case sensitive. The value 2 is tried as well, so a
// test for merely non-zero would fail here.
TEST(ConstructDynSubtree, AlternateSyntaxKeepsTheCase) {
    test::Context t;
    auto list = entries({"Eth"});
    for (int alt : {1, 2, 0}) {
        t.ctx.alt_syntax = alt;
        parser_node_t *header = parser_construct_dyn_subtree(
            &kTemplate.node, &t.ctx, 1, list.data());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(keyword_at(header, 0)->ignore_case, alt == 1 ? 0 : 1);
        free(header);
    }
}

// Filling the whole entry with 'k' leaves no terminator in either text, nor anywhere else in the
// entry. The lengths expected are one below the field sizes because the last byte of each field
// has to hold the terminator.
TEST(ConstructDynSubtree, UnterminatedTextsAreCutAtTheirField) {
    test::Context t;
    parser_dyn_entry_t entry;
    memset(&entry, 'k', sizeof entry);
    parser_node_t *header =
        parser_construct_dyn_subtree(&kTemplate.node, &t.ctx, 1, &entry);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(strlen(keyword_at(header, 0)->keyword),
              size_t{PARSER_DYN_KEYWORD_SIZE - 1});
    EXPECT_EQ(strlen(keyword_at(header, 0)->node.help),
              size_t{PARSER_DYN_HELP_SIZE - 1});
    free(header);
}

// Generators and a ledger of the trace's allocation and release lines.
int generated = 0;
// Read afresh at each generation, so a change here takes effect the next time the node is met. The
// order decides the stored values, starting at 100.
std::vector<const char *> port_names = {"eth0", "eth1"};

// Builds a new header on each call and counts the calls, which lets a test tell how often the
// parse asked for the list. It returns 0 for success; recording and releasing the header are left
// to the engine.
int port_generator(const parser_node_t *node, parser_config_t *context,
                   parser_node_t **header) {
    generated++;
    auto list = entries(port_names);
    *header = parser_construct_dyn_subtree(
        node, context, static_cast<uint32_t>(list.size()), list.data());
    return 0;
}
// Reports failure through a non-zero return, with the header explicitly null.
int failing_generator(const parser_node_t *, parser_config_t *,
                      parser_node_t **header) {
    *header = nullptr;
    return 5;
}
// Reports success but leaves *header as the caller set it, which is a different way of giving
// nothing than the failing generator's.
int empty_generator(const parser_node_t *, parser_config_t *,
                    parser_node_t **) {
    return 0;
}

// Every header the trace reports allocated is released exactly once.
struct Ledger {
    // Keyed by the printed address. It counts instead of just noting presence because the
    // allocator may hand out a released address again, and the same key then goes up and down
    // several times.
    std::map<std::string, int> live;
    int allocated = 0;
    int released = 0;
    bool twice = false;
    // Adds to the totals of earlier calls, so captured output must be handed over in order and
    // without gaps. A chunk taken with io.take() and not passed on here would leave the balance
    // wrong.
    void read(const std::string &out) {
        static const std::regex line(
            "\nDynamic Subtree (Allocated|Deallocated) (\\S+)\n");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line);
             it != std::sregex_iterator(); ++it) {
            if ((*it)[1] == "Allocated") {
                allocated++;
                live[(*it)[2]]++;
            } else {
                released++;
                // An address never seen starts at 0 and drops to -1, so a release without an
                // allocation is caught as well as a second release. The flag stays set even if a
                // later allocation brings the count back to 0.
                if (--live[(*it)[2]] < 0)
                    twice = true;
            }
        }
    }
    // The sum alone can hide an error: one leaked header (+1) and another released twice (-1) add
    // up to 0. That is why the tests check `twice` beside it.
    int outstanding() const {
        int n = 0;
        for (const auto &p : live)
            n += p.second;
        return n;
    }
};

// The grammar is a member, not a shared constant, so a test can alter its nodes. The nodes refer
// to each other by address and are declared before the context, so they outlive it when the
// fixture is destroyed.
class GeneratedSubtrees : public ::testing::Test {
protected:
    GeneratedSubtrees() {
        generated = 0;
        port_names = {"eth0", "eth1"};
        fixture::actions().clear();
        t.ctx.tree = &tree;
        // The ledger sees only what the trace prints, so the trace must be on before the first
        // header is generated.
        parser_debug_level = 6;
    }
    // The level is a global and would otherwise carry its trace output into the tests that run
    // next.
    ~GeneratedSubtrees() override { parser_debug_level = 0; }
    void settle() {
        parser_debug_level = 6;
        ledger.read(io.take());
    }
    // Drains the capture after each parse, so a later io.take() returns only what was printed
    // since. Tests that call the engine directly must feed the ledger themselves.
    int parse(const char *line, int match_only = 0) {
        int status = parser_parse_string(line, &t.ctx, match_only);
        ledger.read(io.take());
        return status;
    }

    // ports: <generated port> [ports ...] end of line
    parser_end_of_line_node_t eol = fixture::end_of_line("ports");
    // Its next is the node itself, so each port is followed by the same choice again, with the end
    // of line as the alternative. With loop_check 0 the repetition is not refused.
    parser_dyn_subtree_node_t ports = {
        {fixture::kDynSubtree, &ports.node, &eol.node, "", 0},
        nullptr,
        0,
        port_generator,
        0,
        1};
    parser_keyword_node_t head = {
        {fixture::kKeyword, &ports.node, nullptr, "", 0}, "port", 0, 1, {9}, 0};
    parser_tree_t tree = {&head.node, fixture::kOps};
    test::IoCapture io;
    test::Context t;
    Ledger ledger;
};

// ETH1 matches eth1 without regard to case, and eth1 is at index 1, hence K101. The list is
// generated again for the terminator because the node loops to itself.
TEST_F(GeneratedSubtrees, ResultsParseReleasesEveryHeaderOnce) {
    EXPECT_EQ(parse("port ETH1"), PARSER_SUCCESS);
    ASSERT_EQ(fixture::actions().size(), 1u);
    EXPECT_EQ(fixture::actions()[0], "ports: K9 T1683574337{K101}");
    EXPECT_EQ(generated, 2);  // for "ETH1" and for the terminator
    EXPECT_EQ(ledger.allocated, 2);
    EXPECT_EQ(ledger.outstanding(), 0);
    EXPECT_FALSE(ledger.twice);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 0u);
}

// Meeting the same node for several words: headers the parse still refers
// to survive the later generations and go at its end.
TEST_F(GeneratedSubtrees, SameNodeMetForSeveralWordsInOneLine) {
    EXPECT_EQ(parse("port eth0 eth1 eth0"), PARSER_SUCCESS);
    ASSERT_EQ(fixture::actions().size(), 1u);
    EXPECT_EQ(fixture::actions()[0],
              "ports: K9 T1683574337{K100} T1683574337{K101} "
              "T1683574337{K100}");
    // Three port words and the terminator each cause one generation.
    EXPECT_EQ(ledger.allocated, 4);
    EXPECT_EQ(ledger.outstanding(), 0);
    EXPECT_FALSE(ledger.twice);

    // A match-only parse may leave headers behind. The number is not fixed here; it only has to
    // agree between the context's list and the ledger.
    EXPECT_EQ(parse("port eth0 eth1 eth0", 1), PARSER_INCOMPLETE);
    EXPECT_FALSE(ledger.twice);
    EXPECT_EQ(t.ctx.dyn_subtrees.count,
              static_cast<uint32_t>(ledger.outstanding()));
    // the next generation of the node leaves one header on the list
    parser_display_help_for_level(t.ctx.stop_level, &t.ctx);
    ledger.read(io.take());
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 1u);
    EXPECT_EQ(ledger.outstanding(), 1);
    EXPECT_FALSE(ledger.twice);
    // A results-mode parse also clears the header left over from the help listing, not just those
    // it generated itself.
    EXPECT_EQ(parse("port eth1"), PARSER_SUCCESS);
    EXPECT_EQ(ledger.outstanding(), 0);
    EXPECT_FALSE(ledger.twice);
}

// "bogus" matches neither port, while "eth" is a prefix of both eth0 and eth1. Either way the
// parse ends early, and the clean-up must still run.
TEST_F(GeneratedSubtrees, FailedParsesReleaseTooInTheResultsMode) {
    EXPECT_EQ(parse("port eth0 bogus"), PARSER_SYNTAX_ERROR);
    EXPECT_EQ(parse("port eth"), PARSER_AMBIGUOUS);
    EXPECT_EQ(ledger.outstanding(), 0);
    EXPECT_FALSE(ledger.twice);
    EXPECT_TRUE(fixture::actions().empty());
}

TEST_F(GeneratedSubtrees, MatchOnlyParseLeavesHeadersForHelpAndCompletion) {
    EXPECT_EQ(parse("port eth0", 1), PARSER_INCOMPLETE);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 2u);  // eth0's, and the terminator's
    // Listing the level generates the ports once more. That supersedes both headers left by the
    // parse, so the count goes from 2 to 1.
    parser_display_help_for_level(t.ctx.stop_level, &t.ctx);
    // Taking the output empties the capture, so the one string serves both the ledger and the text
    // checks.
    std::string out = io.take();
    ledger.read(out);
    EXPECT_NE(out.find("    eth1                  Help eth1\n"),
              std::string::npos);
    EXPECT_NE(out.find("    <carriage return>     Completes command\n"),
              std::string::npos);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 1u);
    parser_cleanup_dyn_subtree_memory(nullptr, &t.ctx);
    ledger.read(io.take());
    EXPECT_EQ(ledger.outstanding(), 0);
    EXPECT_FALSE(ledger.twice);
}

TEST_F(GeneratedSubtrees, RegenerationReleasesTheEarlierHeaderFirst) {
    parser_debug_level = 6;
    const parser_node_t *first =
        parser_get_dynamic_subtree(&ports.node, &t.ctx);
    const parser_node_t *second =
        parser_get_dynamic_subtree(&ports.node, &t.ctx);
    char expected[256];
    // The first header is already released at this point, so its pointer is used as a printed
    // address only. The expected order has the release reported before the new allocation.
    snprintf(expected, sizeof expected,
             "\nDynamic Subtree Allocated %p\n"
             "\nDynamic Subtree Deallocated %p\n"
             "\nDynamic Subtree Allocated %p\n",
             static_cast<const void *>(first), static_cast<const void *>(first),
             static_cast<const void *>(second));
    EXPECT_EQ(io.take(), expected);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 1u);
}

// The holds of walks and descents nest.  A header is released at the end
// of its last hold only once a later generation of its dyn_id superseded
// it; the end of a parse ends every hold and releases nothing itself.
// Each script is a list of steps: gN generates for dyn_id N, hK and uK
// hold and unhold the K-th header generated, e0 ends every hold, cN cleans
// up dyn_id N; `alive` lists the headers still recorded after the script.
struct HoldScript {
    const char *name;
    // Each step is a letter and one digit, with a single space between steps. The digit limits a
    // script to ten headers, and the dyn_id must be 0, 1 or 2.
    const char *steps;
    // One digit per header in ascending order, so the length of the string is also the number of
    // headers expected on the context's list.
    const char *alive;
};

// In "g1 h0 h0 g1 u0", header 0 is held twice and then superseded by header 1. One unhold leaves a
// hold in place, so both stay: "01". A second u0 ends the last hold and leaves "1".
const HoldScript kHoldScripts[] = {
    {"an unheld header that is still current stays", "g1 h0 u0", "0"},
    {"a superseded header waits for its last hold", "g1 h0 h0 g1 u0", "01"},
    {"the last hold of a superseded header releases it", "g1 h0 h0 g1 u0 u0",
     "1"},
    {"nested holds ended inner first", "g1 h0 g1 h1 g1 u1", "02"},
    {"nested holds ended inner first, then outer", "g1 h0 g1 h1 g1 u1 u0", "2"},
    {"nested holds ended outer first", "g1 h0 g1 h1 g1 u0", "12"},
    {"nested holds ended outer first, then inner", "g1 h0 g1 h1 g1 u0 u1", "2"},
    {"another dyn_id does not supersede", "g1 h0 g2 u0", "01"},
    {"the end of a parse ends the holds and releases nothing", "g1 h0 g1 e0",
     "01"},
    {"after the end of a parse the next generation releases both",
     "g1 h0 g1 e0 g1", "2"},
    {"a clean-up spares a held header", "g1 h0 c1", "0"},
    {"a clean-up releases it once its hold ended", "g1 h0 c1 u0 c1", ""},
};

TEST_F(GeneratedSubtrees, HoldsReleaseInTheirOrder) {
    for (const HoldScript &script : kHoldScripts) {
        SCOPED_TRACE(script.name);
        // Copies of one node that differ only in dyn_id, so whatever separates them in a script
        // comes from the id.
        parser_dyn_subtree_node_t nodes[3] = {ports, ports, ports};
        for (int id = 0; id < 3; id++)
            nodes[id].dyn_id = id;
        std::vector<const parser_node_t *> made;
        std::map<std::string, size_t> live;  // trace address -> header
        std::string alive;
        // Handles releases only. An allocation is recorded by the 'g' step, which is where the
        // header's index is known.
        auto track = [&]() {
            static const std::regex line(
                "\nDynamic Subtree (Allocated|Deallocated) (\\S+)\n");
            std::string out = io.take();
            for (auto it = std::sregex_iterator(out.begin(), out.end(), line);
                 it != std::sregex_iterator(); ++it)
                if ((*it)[1] == "Deallocated")
                    live.erase((*it)[2]);
        };
        parser_debug_level = 6;
        for (const char *p = script.steps; *p != '\0'; p += 3) {
            int arg = p[1] - '0';
            switch (p[0]) {
            case 'g': {
                const parser_node_t *h =
                    parser_get_dynamic_subtree(&nodes[arg].node, &t.ctx);
                ASSERT_NE(h, nullptr);
                // Must come before the new header is recorded. The allocator may reuse the address
                // of a header released by this same generation, and reading the release afterwards
                // would then erase the new entry.
                track();
                char text[32];
                snprintf(text, sizeof text, "%p", static_cast<const void *>(h));
                live[text] = made.size();
                made.push_back(h);
                break;
            }
            case 'h':
                engine_dyn_subtree_hold(&t.ctx,
                                        made.at(static_cast<size_t>(arg)));
                break;
            case 'u':
                engine_dyn_subtree_unhold(&t.ctx,
                                          made.at(static_cast<size_t>(arg)));
                break;
            case 'e':
                engine_dyn_subtree_release_holds(&t.ctx);
                break;
            case 'c':
                parser_cleanup_dyn_subtree_memory(&nodes[arg].node, &t.ctx);
                break;
            default:
                FAIL() << "bad step " << p;
            }
            track();
            // The last step has no space after it, so moving on by three would skip past the
            // terminator.
            if (p[2] == '\0')
                break;
        }
        std::vector<size_t> left;
        for (const auto &entry : live)
            left.push_back(entry.second);
        // The map is ordered by address text, which says nothing about the order of generation.
        std::sort(left.begin(), left.end());
        for (size_t k : left)
            alive += static_cast<char>('0' + k);
        EXPECT_EQ(alive, script.alive);
        EXPECT_EQ(t.ctx.dyn_subtrees.count, strlen(script.alive));
        // Holds have to end first, since a clean-up spares held headers and they would be carried
        // into the next script.
        engine_dyn_subtree_release_holds(&t.ctx);
        parser_cleanup_dyn_subtree_memory(nullptr, &t.ctx);
        // Drops the trace of this clean-up so that the next script does not read it as its own.
        io.take();
    }
}

TEST_F(GeneratedSubtrees, GeneratorsThatGiveNothingAddNothing) {
    parser_dyn_subtree_node_t failing = ports;
    failing.generate = failing_generator;
    parser_dyn_subtree_node_t empty = ports;
    empty.generate = empty_generator;
    EXPECT_EQ(parser_get_dynamic_subtree(&failing.node, &t.ctx), nullptr);
    EXPECT_EQ(parser_get_dynamic_subtree(&empty.node, &t.ctx), nullptr);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 0u);
    // Not even a trace line is printed, as no header ever came to exist.
    EXPECT_EQ(io.take(), "");
    // in a walk such a node is skipped and its alternative still tried
    int count = 0;
    parser_results_t top{};
    t.ctx.results = &top;
    t.ctx.best_match = nullptr;
    parser_debug_level = 0;
    // The walk starts at the failing node with the terminator word. The copy kept the alternative
    // of `ports`, so the one match found is the end of line node.
    find_best_match("\r", &failing.node, &t.ctx, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(t.ctx.best_match, &eol.node);
}

TEST_F(GeneratedSubtrees, CleanupWithANodeReleasesOnlyTheFirstOfItsId) {
    parser_dyn_subtree_node_t other = ports;
    other.dyn_id = 2;
    parser_get_dynamic_subtree(&ports.node, &t.ctx);
    parser_get_dynamic_subtree(&other.node, &t.ctx);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 2u);
    // Headers are picked by dyn_id, so the one generated for `ports` stays. The second call finds
    // nothing left under id 2 and changes nothing.
    parser_cleanup_dyn_subtree_memory(&other.node, &t.ctx);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 1u);
    parser_cleanup_dyn_subtree_memory(&other.node, &t.ctx);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 1u);
    parser_cleanup_dyn_subtree_memory(nullptr, &t.ctx);
    EXPECT_EQ(t.ctx.dyn_subtrees.count, 0u);
    ledger.read(io.take());
    EXPECT_EQ(ledger.outstanding(), 0);
}

// An action that releases every generated subtree mid-parse: the headers
// the parse still refers to are left for its own clean-up.
TEST_F(GeneratedSubtrees, ReleaseFromAnActionSparesHeadersInUse) {
    // Replaces the recording action, so this test sees nothing in fixture::actions() and relies on
    // the ledger. The parse and this call must not both release the same header.
    eol.action = [](parser_config_t *context, parser_results_t *, void *) {
        parser_cleanup_dyn_subtree_memory(nullptr, context);
    };
    EXPECT_EQ(parse("port eth0 eth1"), PARSER_SUCCESS);
    EXPECT_EQ(ledger.outstanding(), 0);
    EXPECT_FALSE(ledger.twice);
}

// Dynamic nodes: forwarding and missing callbacks.
int dyn_parse(const char *word, const parser_node_t *, parser_config_t *ctx,
              parser_results_t *results, int *match) {
    // The answer is given through the two counts, while *match stays at none. "vlan10" gives 1
    // exact and 0 possible, "vl" gives 0 and 2, "vlan1" gives 0 and 1, and "x" gives 0 and 0.
    ctx->dyn_exact = strcmp(word, "vlan10") == 0 || strcmp(word, "v2") == 0;
    // Two candidates begin "vlan"; one alone "vlan1".
    ctx->dyn_possible = strncmp(word, "vlan", strlen(word)) == 0 ? 2
                        : strcmp(word, "vlan1") == 0             ? 1
                                                                 : 0;
    // Two exact candidates for one word, the case that has to end as ambiguous.
    if (strcmp(word, "v2") == 0)
        ctx->dyn_exact = 2;
    *match = PARSER_MATCH_NONE;
    // Results are null while the word is only being probed. The entry keeps the pointer to the
    // word, not a copy of its text.
    if (results != nullptr && results->count < PARSER_MAX_RESULTS) {
        results->entries[results->count].kind = PARSER_VALUE_STRING;
        results->entries[results->count].value.string = word;
        results->count++;
    }
    return 1;
}
// Gives the same answer for any word, so the test shows that both the text and the match value are
// passed through unchanged.
const char *dyn_expand(const char *, const parser_node_t *, parser_config_t *,
                       int *match) {
    *match = PARSER_MATCH_EXACT;
    return "vlan10";
}
void dyn_debug(const parser_node_t *) { parser_printf("NODE: VLANs\n"); }
// clang-format off
const parser_dynamic_ops_t kVlanOps = {dyn_parse, dyn_expand, nullptr,
                                       dyn_debug};
// A table that exists but has no callbacks, as opposed to a node with no table at all. Both must
// be handled.
const parser_dynamic_ops_t kNoOps = {nullptr, nullptr, nullptr, nullptr};
// clang-format on

TEST(DynamicNode, ForwardsToItsCallbacks) {
    test::IoCapture io;
    test::Context t;
    parser_dynamic_node_t node = {{fixture::kDynamic, nullptr, nullptr, "", 0},
                                  &kVlanOps};
    int match = 0;
    EXPECT_STREQ(parser_sub_expand_dynamic("v", &node.node, &t.ctx, &match),
                 "vlan10");
    EXPECT_EQ(match, PARSER_MATCH_EXACT);
    parser_sub_display_debug_dynamic(&node.node);
    EXPECT_EQ(io.take(), "NODE: VLANs\n");
    // This table has a null help callback, so even a node with some callbacks gets the message for
    // the one it lacks.
    parser_sub_display_help_dynamic(&node.node, &t.ctx);
    EXPECT_EQ(io.take(), "Required function pointers are invalid.\n");
}

TEST(DynamicNode, MissingCallbacksPrintTheMessage) {
    test::IoCapture io;
    test::Context t;
    parser_dynamic_node_t none = {{fixture::kDynamic, nullptr, nullptr, "", 0},
                                  nullptr};
    parser_dynamic_node_t empty = {{fixture::kDynamic, nullptr, nullptr, "", 0},
                                   &kNoOps};
    for (const parser_dynamic_node_t *node : {&none, &empty}) {
        int match = 0;
        EXPECT_EQ(
            parser_sub_parse_dynamic("w", &node->node, &t.ctx, nullptr, &match),
            0);
        EXPECT_EQ(match, PARSER_MATCH_NONE);
        EXPECT_EQ(parser_sub_expand_dynamic("w", &node->node, &t.ctx, &match),
                  nullptr);
        // The two calls report a missing callback differently: parsing returns 0 with no match,
        // while expanding returns null but leaves a partial match.
        EXPECT_EQ(match, PARSER_MATCH_PARTIAL);
        parser_sub_display_help_dynamic(&node->node, &t.ctx);
        parser_sub_display_debug_dynamic(&node->node);
        // Four calls print three messages, so not every missing callback is reported.
        EXPECT_EQ(io.take(),
                  "Required function pointers are invalid.\n"
                  "Required function pointers are invalid.\n"
                  "Required function pointers are invalid.\n");
    }
}

class DynamicHead : public ::testing::Test {
protected:
    DynamicHead() {
        fixture::actions().clear();
        t.ctx.tree = &tree;
    }
    parser_end_of_line_node_t eol = fixture::end_of_line("vlan");
    // Would match "vlan10" itself and store K1. It stands behind the dynamic node to show that the
    // walk does not go on to it.
    parser_keyword_node_t never = {
        {fixture::kKeyword, nullptr, nullptr, "", 0}, "vlan10", 0, 1, {1}, 0};
    parser_dynamic_node_t vlans = {
        {fixture::kDynamic, &eol.node, &never.node, "", 0}, &kVlanOps};
    parser_keyword_node_t head = {
        {fixture::kKeyword, &vlans.node, nullptr, "", 0}, "vlan", 0, 1, {3}, 0};
    parser_tree_t tree = {&head.node, fixture::kOps};
    test::IoCapture io;
    test::Context t;
};

// S'vlan10' and not K1 shows that the dynamic node's answer was taken. "vl" succeeds although two
// candidates are possible, whereas "v2" with two exact ones is ambiguous; with both counts at 0,
// "x" is a syntax error.
TEST_F(DynamicHead, AnswersForItsListThroughTheCounts) {
    EXPECT_EQ(parser_parse_string("vlan vlan10", &t.ctx, 0), PARSER_SUCCESS);
    ASSERT_EQ(fixture::actions().size(), 1u);
    EXPECT_EQ(fixture::actions()[0], "vlan: K3 S'vlan10'");
    EXPECT_EQ(parser_parse_string("vlan vl", &t.ctx, 0), PARSER_SUCCESS);
    EXPECT_EQ(fixture::actions()[1], "vlan: K3 S'vl'");
    EXPECT_EQ(parser_parse_string("vlan vlan1", &t.ctx, 0), PARSER_SUCCESS);
    EXPECT_EQ(fixture::actions()[2], "vlan: K3 S'vlan1'");
    EXPECT_EQ(parser_parse_string("vlan v2", &t.ctx, 0), PARSER_AMBIGUOUS);
    EXPECT_EQ(parser_parse_string("vlan x", &t.ctx, 0), PARSER_SYNTAX_ERROR);
}

// A dynamic level above the user's is as invisible as any other node.
TEST_F(DynamicHead, PrivilegedDynamicLevelIsNoMatchInBothModes) {
    // The keyword behind the dynamic node is at level 0 and spells the same word. Stopping at
    // index 1 shows that it is not tried in the hidden node's place.
    vlans.node.level = 15;
    for (int match_only = 0; match_only <= 1; match_only++) {
        EXPECT_EQ(parser_parse_string("vlan vlan10", &t.ctx, match_only),
                  PARSER_SYNTAX_ERROR);
        EXPECT_STREQ(t.ctx.error_text, "Syntax error");
        EXPECT_EQ(t.ctx.stop_index, 1);
    }
    EXPECT_TRUE(fixture::actions().empty());
    // A level equal to the node's is enough to make it visible.
    t.ctx.level = 15;
    EXPECT_EQ(parser_parse_string("vlan vlan10", &t.ctx, 0), PARSER_SUCCESS);
}

}  // namespace
