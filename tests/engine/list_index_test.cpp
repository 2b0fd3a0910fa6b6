// The keyword index of declared grammars and the walks' passes over
// keywords: every parse of a declared grammar, and of an undeclared one,
// gives what probing every node of the same grammar one by one gives
// (statuses, stops, results, output), on a generated grammar of wide levels
// and random lines, on the shared fixture, on several threads, and once
// withdrawn; counting, completing and listing expansions give what asking
// every node gives.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdarg>
#include <deque>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "alloc_fail.h"
#include "grammar_fixture.h"
#include "support.h"

namespace {

using fixture::kBoolean;
using fixture::kEndOfLine;
using fixture::kKeyword;
using fixture::kString;
using fixture::kSubtree;
using test::IoCapture;

// A second keyword row, which the pass over keywords meets inside a run of
// the first.
constexpr uint32_t kOtherKeyword = 10;

// The keyword probe under another name: rows that use it are neither
// passed over nor indexed, every node probed one by one.
int probe_each_keyword(const char *word, const parser_node_t *node,
                       parser_config_t *context, parser_results_t *results,
                       int *match) {
    return parser_sub_parse_keyword(word, node, context, results, match);
}

// The keyword expansion under another name, for the expansion walks.
const char *expand_each_keyword(const char *word, const parser_node_t *node,
                                parser_config_t *context, int *match) {
    return parser_sub_expand_keyword(word, node, context, match);
}

// The fixture's rows with a second keyword row; and the same rows probing
// and expanding each keyword.
struct OpsTables {
    parser_node_ops_t passed[16], probed[16];
    OpsTables() {
        std::copy(std::begin(fixture::kOps), std::end(fixture::kOps), passed);
        passed[kOtherKeyword] = passed[kKeyword];
        std::copy(std::begin(passed), std::end(passed), probed);
        for (uint32_t row : {uint32_t{kKeyword}, kOtherKeyword}) {
            probed[row].parse = probe_each_keyword;
            probed[row].expand = expand_each_keyword;
        }
    }
};
const OpsTables kTables;

// Pieces of keyword texts and words: shared prefixes, case pairs, a dash
// and a digit, bytes above ASCII ("İ", which a locale may fold to 'i'),
// and a long one (texts and words past the 15 bytes an index keeps).
const char *const kPieces[] = {"a",        "ab", "Abc",      "b",
                               "bA",       "x",  "-",        "1",
                               "\xc4\xb0", "i",  "\xc3\xa9", "Connection"};

// Wide levels of keywords (some ignoring case, hidden or privileged) mixed
// with strings, booleans and subtrees of keywords, and narrow ones below
// the first (an index answers for a narrow list of keywords alone); every
// keyword either ends the command or leads to another level.
class RandomGrammar {
public:
    explicit RandomGrammar(unsigned seed) : random_(seed) {
        tree_ = {level(0), kTables.passed};
        probed_ = {tree_.root, kTables.probed};
    }
    const parser_tree_t *tree() const { return &tree_; }
    // The same nodes, every keyword probed one by one.
    const parser_tree_t *probed() const { return &probed_; }

    std::string text(int pieces) {
        std::string s;
        for (int i = 0; i < pieces; i++)
            s += kPieces[pick(sizeof kPieces / sizeof kPieces[0])];
        return s;
    }
    size_t pick(size_t n) { return random_() % n; }

private:
    const parser_node_t *end(const std::string &name) {
        names_.push_back(name);
        eols_.push_back({{kEndOfLine, nullptr, nullptr, "", 0},
                         fixture::record,
                         const_cast<char *>(names_.back().c_str())});
        return &eols_.back().node;
    }

    const parser_node_t *keyword(int depth, const parser_node_t *alt) {
        texts_.push_back(text(1 + static_cast<int>(pick(4))));
        const parser_node_t *next =
            depth < 2 && pick(3) == 0 ? level(depth + 1) : end(texts_.back());
        int32_t hidden = pick(10) == 0, privileged = pick(10) == 0;
        uint32_t row = pick(8) == 0 ? kOtherKeyword : kKeyword;
        keywords_.push_back({{row, next, alt, "help", privileged ? 15 : 0},
                             texts_.back().c_str(),
                             hidden,
                             static_cast<int32_t>(pick(2)),
                             {keywords_.size()},
                             static_cast<int32_t>(pick(2))});
        return &keywords_.back().node;
    }

    const parser_node_t *other(int depth, const parser_node_t *alt) {
        switch (pick(3)) {
        case 0:
            plain_.push_back({kString, end("string"), alt, "text", 0});
            return &plain_.back();
        case 1:
            booleans_.push_back(
                {{kBoolean, end("boolean"), alt, "on or off", 0},
                 nullptr,
                 nullptr});
            return &booleans_.back().node;
        default: {
            const parser_node_t *root = nullptr;
            for (int i = 0; i < 8; i++)
                root = keyword(depth + 1, root);
            subtrees_.push_back({root, static_cast<int32_t>(subtrees_.size())});
            subtree_nodes_.push_back({{kSubtree, nullptr, alt, "subtree", 0},
                                      &subtrees_.back(),
                                      static_cast<int32_t>(pick(2))});
            return &subtree_nodes_.back().node;
        }
        }
    }

    const parser_node_t *level(int depth) {
        const parser_node_t *list = nullptr;
        size_t width = depth > 0 && pick(3) == 0
                           ? 2 + pick(4)
                           : 8 + pick(depth == 0 ? 120 : 30);
        for (size_t i = 0; i < width; i++)
            list = pick(12) == 0 ? other(depth, list) : keyword(depth, list);
        return list;
    }

    std::mt19937 random_;
    std::deque<std::string> texts_, names_;
    std::deque<parser_keyword_node_t> keywords_;
    std::deque<parser_end_of_line_node_t> eols_;
    std::deque<parser_node_t> plain_;
    std::deque<parser_boolean_node_t> booleans_;
    std::deque<parser_subtree_t> subtrees_;
    std::deque<parser_subtree_node_t> subtree_nodes_;
    parser_tree_t tree_{}, probed_{};
};

// A context on a line buffer of its own, at a level, on a grammar.
struct LineContext {
    LineContext(const parser_tree_t *tree, int32_t level) {
        parser_init_config(&ctx);
        ctx.buffer = buffer;
        ctx.buffer_size = sizeof buffer;
        ctx.level = level;
        ctx.tree = tree;
    }
    LineContext(const LineContext &) = delete;
    LineContext &operator=(const LineContext &) = delete;
    parser_config_t ctx;
    char buffer[512];
};

// Everything a parse shows: its status, where it stopped, its error, the
// actions it ran and what it wrote.
std::string parse_outcome(const parser_tree_t *tree, const std::string &line,
                          int32_t level, IoCapture *io) {
    LineContext line_context(tree, level);
    parser_config_t &ctx = line_context.ctx;
    fixture::actions().clear();
    int status = parser_parse_string(line.c_str(), &ctx, 0);
    std::string seen = std::to_string(status) + " " +
                       std::to_string(ctx.status) + " @" +
                       std::to_string(ctx.stop_index) + " " +
                       (ctx.error_text != nullptr ? ctx.error_text : "-");
    for (const std::string &action : fixture::actions())
        seen += " | " + action;
    parser_cleanup_dyn_subtree_memory(nullptr, &ctx);
    return seen + " | " + io->take();
}

std::vector<std::string> random_lines(RandomGrammar *grammar, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; i++) {
        std::string line;
        for (size_t w = 1 + grammar->pick(3); w-- > 0;)
            line +=
                (grammar->pick(15) == 0
                     ? std::string("\"\"")
                     : grammar->text(1 + static_cast<int>(grammar->pick(3)))) +
                " ";
        lines.push_back(line);
    }
    return lines;
}

// The outcome of every line at two privilege levels.
std::vector<std::string> outcomes(const parser_tree_t *tree,
                                  const std::vector<std::string> &lines) {
    IoCapture io;
    std::vector<std::string> seen;
    for (const std::string &line : lines)
        for (int32_t level : {0, 15})
            seen.push_back(line + " => " +
                           parse_outcome(tree, line, level, &io));
    return seen;
}

TEST(ListIndex, DeclaredGrammarsParseAsWalkedOnes) {
    for (unsigned seed = 1; seed <= 4; seed++) {
        RandomGrammar grammar(seed);
        std::vector<std::string> lines = random_lines(&grammar, 1500);
        std::vector<std::string> walked = outcomes(grammar.tree(), lines);
        EXPECT_EQ(walked, outcomes(grammar.probed(), lines))
            << "seed " << seed << ": the walk passing over keywords";
        ASSERT_EQ(parser_index_tree(grammar.tree(), 1), 0);
        std::vector<std::string> indexed = outcomes(grammar.tree(), lines);
        // Twice: the second pass meets the indexes the first one built.
        std::vector<std::string> again = outcomes(grammar.tree(), lines);
        ASSERT_EQ(parser_index_tree(grammar.tree(), 0), 0);
        for (size_t i = 0; i < lines.size(); i++) {
            ASSERT_EQ(indexed[i], walked[i]) << "seed " << seed;
            ASSERT_EQ(again[i], walked[i]) << "seed " << seed;
        }
    }
}

// What the expansion walks show for a word in the root list: the counts
// and the single exact node, the common prefix, and both listings (which
// expand the context's word, here `word` or another).
std::string expansions_of(const parser_tree_t *tree, const std::string &word,
                          const char *context_word, int32_t level,
                          IoCapture *io) {
    parser_config_t ctx;
    parser_init_config(&ctx);
    ctx.level = level;
    ctx.tree = tree;
    ctx.word = context_word;
    int no_match = 0, match = 0, possible = 0;
    const parser_node_t *single = parser_count_expansions(
        word.c_str(), tree->root, &ctx, &no_match, &match, &possible);
    char prefix[80];
    const char *common = parser_expand_maximal(word.c_str(), tree->root, &ctx,
                                               prefix, sizeof prefix);
    std::string seen = std::to_string(no_match) + " " + std::to_string(match) +
                       " " + std::to_string(possible) + " " +
                       std::to_string(reinterpret_cast<uintptr_t>(single)) +
                       " '" + (common != nullptr ? common : "-") + "'";
    for (int partial : {0, 1})
        seen += " " + std::to_string(parser_display_expansions(
                          word.c_str(), tree->root, &ctx, partial));
    parser_cleanup_dyn_subtree_memory(nullptr, &ctx);
    return seen + " | " + io->take();
}

TEST(ListIndex, ExpansionWalksPassOverKeywordsAsAskingEach) {
    IoCapture io;
    for (unsigned seed = 11; seed <= 14; seed++) {
        RandomGrammar grammar(seed);
        for (int i = 0; i < 400; i++) {
            std::string word =
                i % 40 == 0
                    ? ""
                    : grammar.text(1 + static_cast<int>(grammar.pick(3)));
            const char *context_word = i % 7 == 0 ? "a" : word.c_str();
            for (int32_t level : {0, 15})
                ASSERT_EQ(expansions_of(grammar.tree(), word, context_word,
                                        level, &io),
                          expansions_of(grammar.probed(), word, context_word,
                                        level, &io))
                    << "seed " << seed << ", word '" << word << "', level "
                    << level;
        }
    }
}

// One list of keywords, each ending its own command: texts that are
// prefixes of each other, past the 15 bytes an index keeps, with and
// without letter case, one privileged.
// Each command is named by its keyword's text and place, so that of two
// equal keywords the one taken shows; a string node, at string_at, takes
// any word.
class KeywordList {
public:
    KeywordList(const std::vector<std::string> &texts, int string_at = -1) {
        const parser_node_t *list = nullptr;
        for (const std::string &text : texts) {
            if (string_at-- == 0) {
                eols_.push_back({{kEndOfLine, nullptr, nullptr, "", 0},
                                 fixture::record,
                                 const_cast<char *>("string")});
                strings_.push_back({kString, &eols_.back().node, list, "", 0});
                list = &strings_.back();
            }
            texts_.push_back(text);
            names_.push_back(text + "#" + std::to_string(texts_.size()));
            eols_.push_back({{kEndOfLine, nullptr, nullptr, "", 0},
                             fixture::record,
                             const_cast<char *>(names_.back().c_str())});
            bool upper = text[0] >= 'A' && text[0] <= 'Z';
            keywords_.push_back({{kKeyword, &eols_.back().node, list, "help",
                                  text == "abc" ? 15 : 0},
                                 texts_.back().c_str(),
                                 0,
                                 0,
                                 {0},
                                 upper ? 0 : 1});
            list = &keywords_.back().node;
        }
        tree_ = {list, kTables.passed};
        probed_ = {list, kTables.probed};
    }
    const parser_tree_t *tree() const { return &tree_; }
    const parser_tree_t *probed() const { return &probed_; }

private:
    std::deque<std::string> texts_, names_;
    std::deque<parser_end_of_line_node_t> eols_;
    std::deque<parser_keyword_node_t> keywords_;
    std::deque<parser_node_t> strings_;
    parser_tree_t tree_{}, probed_{};
};

// The lines' outcomes in the list indexed (twice: built, then met again)
// against its nodes probed one by one.
void expect_indexed_as_probed(const KeywordList &list,
                              const std::vector<std::string> &lines,
                              const std::string &what) {
    std::vector<std::string> probed = outcomes(list.probed(), lines);
    ASSERT_EQ(parser_index_tree(list.tree(), 1), 0);
    std::vector<std::string> indexed = outcomes(list.tree(), lines);
    std::vector<std::string> again = outcomes(list.tree(), lines);
    ASSERT_EQ(parser_index_tree(list.tree(), 0), 0);
    EXPECT_EQ(indexed, probed) << what;
    EXPECT_EQ(again, probed) << what;
}

TEST(ListIndex, ExactPartialAndLongKeywordsAnswerAsProbed) {
    const std::vector<std::string> lines = {"ab",
                                            "abc",
                                            "ABC",
                                            "abcd",
                                            "abcde",
                                            "Ab",
                                            "b",
                                            "B",
                                            "x",
                                            "q",
                                            "connection-timeout",
                                            "connection-timeout-s",
                                            "CONNECTION-TIMEOUT-SECONDS",
                                            "connection-timeout-seconds",
                                            "connection-timeout-secondsx",
                                            "connection-timeout-seconds-x",
                                            "Upper",
                                            "upper",
                                            "Up",
                                            "\xc4\xb0"};
    const std::vector<std::vector<std::string>> lists = {
        {"ab", "abc"},
        {"abcd", "ab", "Upper", "b"},
        {"connection-timeout-seconds", "connection-timeout"},
        {"ab", "abc", "abcd", "b", "Upper", "connection-timeout",
         "connection-timeout-seconds", "x", "ba"}};
    for (const auto &texts : lists)
        expect_indexed_as_probed(KeywordList(texts), lines,
                                 std::to_string(texts.size()) + " keywords");
}

// Buckets of more keywords than a bucket lists (the index then searches
// their sorted run): "s" and up to three of a-d after it, in an order other
// than their texts', equal texts among them, with and without a string
// node, a word of more hits than the run answers for ("s"), words past the
// run's ends and a byte above ASCII after an ASCII one; and small buckets.
TEST(ListIndex, BucketsLargeAndSmallAnswerAsProbed) {
    std::vector<std::string> texts = {"s"};
    for (size_t from = 0; from < texts.size(); from++)
        if (texts[from].size() < 4)
            for (char c : std::string("abcd"))
                texts.push_back(texts[from] + c);
    std::vector<std::string> lines = texts;
    for (const char *line : {"S", "SAB", "sabcd", "se", "r", "t", "sdddd",
                             "s\xc3\xa9", "sa\xc3\xa9", "sab sab"})
        lines.push_back(line);
    std::shuffle(texts.begin(), texts.end(), std::mt19937(7));
    std::vector<std::string> some(texts.begin(), texts.begin() + 30);
    some.insert(some.begin() + 20, {"sab", "sab", "sa", "sa"});
    // Small buckets whose keywords' texts and places run opposite ways
    // (the list is built from its last node), a string between them.
    const std::vector<std::string> few = {"sa", "ta", "u", "v", "tb", "sb"};
    for (const char *line : {"sb", "tb", "sa", "ta", "u", "v"})
        lines.push_back(line);
    const struct {
        std::vector<std::string> texts;
        int string_at;
    } kCases[] = {{texts, -1}, {some, -1}, {some, 12}, {some, 0},
                  {texts, 40}, {few, 3},   {few, -1}};
    for (const auto &c : kCases)
        expect_indexed_as_probed(KeywordList(c.texts, c.string_at), lines,
                                 std::to_string(c.texts.size()) +
                                     " keywords, a string at " +
                                     std::to_string(c.string_at));
}

// The allocations the parses of the lines make, their output dropped (a
// capture would allocate too).
unsigned allocations_of(const parser_tree_t *tree,
                        const std::vector<std::string> &lines) {
    parser_io_vector_t quiet = {[] { return -1; }, [](int c) { return c; },
                                [](const char *, va_list) { return 0; }};
    parser_io_vector_set(&quiet);
    LineContext line_context(tree, 0);
    alloc_fail::count_only();
    for (const std::string &line : lines)
        parser_parse_string(line.c_str(), &line_context.ctx, 0);
    unsigned calls = alloc_fail::calls();
    alloc_fail::disarm();
    parser_io_vector_set(nullptr);
    return calls;
}

// The answers are the same either way, so this shows the way taken: a
// declared grammar's list builds its index when first searched and is
// looked up in it after; an undeclared one, or one withdrawn, is walked,
// which allocates nothing.
TEST(ListIndex, ADeclaredListIsIndexedOnceAndAnotherWalked) {
    KeywordList list({"sa", "sb", "sc", "sd", "ta", "tb", "u", "v"});
    const std::vector<std::string> lines = {"sa", "t", "v", "x"};
    EXPECT_EQ(allocations_of(list.tree(), lines), 0u);
    ASSERT_EQ(parser_index_tree(list.tree(), 1), 0);
    EXPECT_GT(allocations_of(list.tree(), lines), 0u);
    EXPECT_EQ(allocations_of(list.tree(), lines), 0u);
    ASSERT_EQ(parser_index_tree(list.tree(), 0), 0);
    EXPECT_EQ(allocations_of(list.tree(), lines), 0u);
}

// A process that used up its thread keys before its first index walks the
// declared list (allocating nothing) and leaves every key it did not make
// as it was.  In a process of its own: the key is made once per process.
TEST(ListIndexDeathTest, WithoutAThreadKeyTheListIsWalked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            KeywordList list({"sa", "sb", "sc", "sd", "ta", "tb", "u", "v"});
            if (parser_index_tree(list.tree(), 1) != 0)
                _exit(2);
            pthread_key_t key;
            while (pthread_key_create(&key, nullptr) == 0) {
            }
            void *first = pthread_getspecific(0);
            unsigned calls = allocations_of(list.tree(), {"sa", "t", "v"});
            _exit(calls == 0 && pthread_getspecific(0) == first ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ListIndex, FixtureLinesParseAsWalked) {
    const std::vector<std::string> lines = {"show interfaces brief",
                                            "sh int",
                                            "show c",
                                            "show u",
                                            "show",
                                            "set logging on",
                                            "set l of",
                                            "interface e0 mtu 9000 state up",
                                            "interface e0 mtu 1 mtu 2",
                                            "exit",
                                            "EXIT",
                                            "ExI",
                                            "debug-internal",
                                            "shutdown",
                                            "s",
                                            "\xc4\xb0",
                                            "xyz",
                                            "show version extra"};
    std::vector<std::string> walked = outcomes(&fixture::kRouter, lines);
    const parser_tree_t probed = {fixture::kRouter.root, kTables.probed};
    EXPECT_EQ(outcomes(&probed, lines), walked);
    ASSERT_EQ(parser_index_tree(&fixture::kRouter, 1), 0);
    std::vector<std::string> indexed = outcomes(&fixture::kRouter, lines);
    ASSERT_EQ(parser_index_tree(&fixture::kRouter, 0), 0);
    EXPECT_EQ(indexed, walked);
}

// Match-only statuses and stops of the lines, without output.
std::vector<int> match_statuses(const parser_tree_t *tree,
                                const std::vector<std::string> &lines) {
    LineContext line_context(tree, 15);
    parser_config_t &ctx = line_context.ctx;
    std::vector<int> seen;
    for (const std::string &line : lines) {
        if (parser_convert_to_words(line.c_str(), &ctx) != PARSER_SUCCESS)
            continue;
        seen.push_back(parser_parse_words(&ctx, 1, ctx.word_count));
        seen.push_back(ctx.stop_index);
    }
    return seen;
}

TEST(ListIndex, ThreadsParseAsWalkedAndWithdrawnGrammarsAreWalked) {
    RandomGrammar grammar(9);
    std::vector<std::string> lines = random_lines(&grammar, 300);
    std::vector<std::string> walked = outcomes(grammar.tree(), lines);
    std::vector<int> walked_statuses;
    {
        IoCapture io;  // the messages of refused lines, dropped
        walked_statuses = match_statuses(grammar.tree(), lines);
    }
    ASSERT_EQ(parser_index_tree(grammar.tree(), 1), 0);
    std::vector<std::vector<int>> statuses(4);
    {
        // Output of the threads goes nowhere: a capture is one string.
        parser_io_vector_t quiet = {[] { return -1; }, [](int c) { return c; },
                                    [](const char *, va_list) { return 0; }};
        parser_io_vector_set(&quiet);
        std::vector<std::thread> threads;
        for (auto &mine : statuses)
            threads.emplace_back([&grammar, &lines, &mine] {
                mine = match_statuses(grammar.tree(), lines);
            });
        for (std::thread &t : threads)
            t.join();
        parser_io_vector_set(nullptr);
    }
    for (const auto &mine : statuses)
        EXPECT_EQ(mine, walked_statuses);
    ASSERT_EQ(parser_index_tree(grammar.tree(), 0), 0);
    EXPECT_EQ(outcomes(grammar.tree(), lines), walked);
}

TEST(ListIndex, DeclaringRefusesNullAndANinthGrammar) {
    EXPECT_EQ(parser_index_tree(nullptr, 1), -1);
    parser_tree_t trees[9] = {};
    for (int i = 0; i < 8; i++)
        ASSERT_EQ(parser_index_tree(&trees[i], 1), 0);
    EXPECT_EQ(parser_index_tree(&trees[0], 1), 0);  // already declared
    EXPECT_EQ(parser_index_tree(&trees[8], 1), -1);
    for (parser_tree_t &tree : trees)
        EXPECT_EQ(parser_index_tree(&tree, 0), 0);
}

}  // namespace
