// The help text table: immediate lines, sorted collection, the line format,
// and the lines of a wide level's walks.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "alloc_fail.h"
#include "support.h"

namespace {

class HelpTable : public ::testing::Test {
protected:
    test::IoCapture io;
    test::Context t;
};

TEST_F(HelpTable, OutsideAListingLinesPrintAtOnceInCallOrder) {
    parser_display_help_text("show", 0, "Show things", &t.ctx);
    EXPECT_EQ(io.take(), "    show                  Show things\n");
    parser_display_help_text("a", 0, "", &t.ctx);
    EXPECT_EQ(io.take(), "    a                     \n");
}

TEST_F(HelpTable, CollectedLinesPrintInByteOrderWhenTheListingCloses) {
    parser_start_help_text(&t.ctx);
    for (const char *s : {"show", "<word>", "Exit", "clear"})
        parser_display_help_text(s, 0, s, &t.ctx);
    EXPECT_EQ(io.take(), "");
    parser_stop_help_text(&t.ctx);
    EXPECT_EQ(io.take(),
              "    <word>                <word>\n"
              "    Exit                  Exit\n"
              "    clear                 clear\n"
              "    show                  show\n");
    EXPECT_EQ(t.ctx.help_collecting, 0);
    EXPECT_EQ(t.ctx.help_list, nullptr);
}

TEST_F(HelpTable, EqualSyntaxKeepsArrivalOrderAndIsNotDropped) {
    parser_start_help_text(&t.ctx);
    parser_display_help_text("<number>", 0, "first", &t.ctx);
    parser_display_help_text("<number>", 0, "second", &t.ctx);
    parser_stop_help_text(&t.ctx);
    EXPECT_EQ(io.take(),
              "    <number>              first\n"
              "    <number>              second\n");
}

TEST_F(HelpTable, LongSyntaxPushesTheHelpRight) {
    parser_display_help_text("nineteen-characters", 0, "h", &t.ctx);
    parser_display_help_text("twenty-five-characters-xx", 0, "h", &t.ctx);
    EXPECT_EQ(io.take(),
              "    nineteen-characters   h\n"
              "    twenty-five-characters-xx   h\n");
}

// A line's texts may be a client's outside data (a name a dynamic node
// lists, a description in a generated keyword's help): their control bytes
// are shown escaped, printed at once or collected, and the syntax padded
// as shown.
TEST_F(HelpTable, ControlBytesInALinesTextsAreShownEscaped) {
    parser_display_help_text("ab\x1b]0;x\x07", 0, "up\x1b[2J\x1b[31m", &t.ctx);
    EXPECT_EQ(io.take(), "    ab\\x1b]0;x\\x07        up\\x1b[2J\\x1b[31m\n");
    parser_start_help_text(&t.ctx);
    parser_display_help_text("d\x7f", 0, "caf\xc3\xa9\r", &t.ctx);
    parser_stop_help_text(&t.ctx);
    EXPECT_EQ(io.take(), "    d\\x7f                 caf\xc3\xa9\\x0d\n");
}

TEST_F(HelpTable, TextsAreCopiedAtCollection) {
    char syntax[] = "<ip address>";
    parser_start_help_text(&t.ctx);
    parser_display_help_text(syntax, 0, "Address", &t.ctx);
    syntax[0] = 'X';
    parser_stop_help_text(&t.ctx);
    EXPECT_EQ(io.take(), "    <ip address>          Address\n");
}

TEST_F(HelpTable, StopWithoutAListingPrintsNothing) {
    parser_stop_help_text(&t.ctx);
    EXPECT_EQ(io.take(), "");
}

TEST_F(HelpTable, ReopeningReleasesTheLinesOfAnUnclosedListing) {
    parser_start_help_text(&t.ctx);
    parser_display_help_text("lost", 0, "", &t.ctx);
    parser_start_help_text(&t.ctx);  // the sanitizer build sees no leak
    parser_display_help_text("kept", 0, "", &t.ctx);
    parser_stop_help_text(&t.ctx);
    EXPECT_EQ(io.take(), "    kept                  \n");
}

// A collection of (syntax, help) lines in arrival order, and what the
// table must print for it: the lines stably sorted by syntax bytes.
using Lines = std::vector<std::pair<std::string, std::string>>;

std::string expected_listing(Lines lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto &a, const auto &b) {
                         return strcmp(a.first.c_str(), b.first.c_str()) < 0;
                     });
    std::string out;
    for (const auto &[syntax, help] : lines) {
        char buf[512];
        snprintf(buf, sizeof buf, "    %-19s   %s\n", syntax.c_str(),
                 help.c_str());
        out += buf;
    }
    return out;
}

// Whether the chain is in order at this moment (it is after every line).
bool chain_sorted(const parser_help_line_t *line) {
    for (; line != nullptr && line->next != nullptr; line = line->next)
        if (strcmp(line->syntax, line->next->syntax) > 0)
            return false;
    return true;
}

// Syntax texts sharing long prefixes, with many duplicates and texts that
// are prefixes of others, numbered by help text so ties show their order;
// some end just before, at and just after the sixteen bytes that the index
// compares without reading the line, and some share all sixteen, or all
// the 24 that the batch compares.
Lines tie_laden_level(size_t n, unsigned seed) {
    static const char *const stems[] = {"",
                                        "a",
                                        "ab",
                                        "abc",
                                        "<number>",
                                        "Exit",
                                        "access-list",
                                        "\xe9t\xe9",
                                        "interface-vlan-",
                                        "interface-vlan-1",
                                        "interface-vlan-1x",
                                        "interface-tengigabitether",
                                        "interface-tengigabitethernet"};
    std::mt19937 rng(seed);
    Lines lines;
    for (size_t i = 0; i < n; i++) {
        std::string syntax = stems[rng() % std::size(stems)];
        if (rng() % 3 != 0)
            syntax += std::to_string(rng() % 7);
        lines.emplace_back(syntax, "#" + std::to_string(i));
    }
    return lines;
}

struct Arrival {
    const char *name;
    void (*arrange)(Lines *lines, unsigned seed);
};

const Arrival kArrivals[] = {
    {"as generated", [](Lines *, unsigned) {}},
    {"sorted",
     [](Lines *l, unsigned) {
         std::stable_sort(
             l->begin(), l->end(),
             [](const auto &a, const auto &b) { return a.first < b.first; });
     }},
    {"reversed",
     [](Lines *l, unsigned) {
         std::stable_sort(
             l->begin(), l->end(),
             [](const auto &a, const auto &b) { return a.first > b.first; });
     }},
    {"shuffled",
     [](Lines *l, unsigned seed) {
         std::shuffle(l->begin(), l->end(), std::mt19937(seed));
     }},
};

TEST_F(HelpTable, ListingIsTheStableByteOrderOfArrivalWhateverTheOrder) {
    for (size_t n : {1u, 2u, 3u, 17u, 300u, 5000u})
        for (const Arrival &arrival : kArrivals)
            for (unsigned seed : {1u, 2u}) {
                SCOPED_TRACE(std::string(arrival.name) + ", " +
                             std::to_string(n) + " lines, seed " +
                             std::to_string(seed));
                Lines lines = tie_laden_level(n, seed);
                arrival.arrange(&lines, seed);
                parser_start_help_text(&t.ctx);
                bool sorted_throughout = true;
                for (const auto &[syntax, help] : lines) {
                    parser_display_help_text(syntax.c_str(), 0, help.c_str(),
                                             &t.ctx);
                    if (n <= 300)  // checking costs a walk per line
                        sorted_throughout =
                            sorted_throughout && chain_sorted(t.ctx.help_list);
                }
                EXPECT_TRUE(sorted_throughout);
                EXPECT_EQ(io.take(), "");
                parser_stop_help_text(&t.ctx);
                EXPECT_EQ(io.take(), expected_listing(lines));
            }
}

// The number of lines in the chain when it is in order, else -1.
long sorted_length(const parser_help_line_t *line) {
    if (!chain_sorted(line))
        return -1;
    long n = 0;
    for (; line != nullptr; line = line->next)
        n++;
    return n;
}

// A level of keyword nodes (one a line, in arrival order), with a client
// node type after every `client_every` of them.  A client node's operations
// read the chain (it must be sorted and hold every line handed so far),
// hand their own line, and read it again.
enum : uint32_t { kClientRow = 3, kRows = 10 };

struct ClientNode {
    parser_node_t node;
    std::string syntax;
    long before;  // lines handed to the table before this node's
    long *wrong;  // checks that failed
};

void check_chain(const ClientNode *c, const parser_config_t *context,
                 long expected) {
    if (sorted_length(context->help_list) != expected)
        ++*c->wrong;
}

const char *client_expand(const char *, const parser_node_t *node,
                          parser_config_t *context, int *match) {
    const auto *c = reinterpret_cast<const ClientNode *>(node);
    check_chain(c, context, c->before);
    *match = PARSER_MATCH_EXACT;
    return c->syntax.c_str();
}

void client_help(const parser_node_t *node, parser_config_t *context) {
    const auto *c = reinterpret_cast<const ClientNode *>(node);
    check_chain(c, context, c->before);
    parser_display_help_text(c->syntax.c_str(), 0, "client", context);
    check_chain(c, context, c->before + 1);
}

int client_parse(const char *, const parser_node_t *, parser_config_t *,
                 parser_results_t *, int *match) {
    *match = PARSER_MATCH_NONE;
    return 0;
}
void client_debug(const parser_node_t *) {}
void client_cleanup(parser_result_t *, parser_config_t *) {}

const parser_node_ops_t kWideOps[kRows] = {
    {},
    {},
    {},
    {client_parse, client_expand, client_help, client_debug, client_cleanup},
    {},
    {},
    {},
    {},
    {},
    PARSER_NODE_OPS(keyword)};

class WideLevel {
public:
    WideLevel(const Lines &keywords, size_t client_every) {
        size_t clients = client_every == 0 ? 0 : keywords.size() / client_every;
        keywords_.resize(keywords.size());
        clients_.resize(clients);
        std::vector<parser_node_t *> order;
        for (size_t i = 0; i < keywords.size(); i++) {
            parser_keyword_node_t &k = keywords_[i];
            k = {};
            k.node.type = PARSER_NODE_KEYWORD;
            k.node.help = keywords[i].second.c_str();
            k.keyword = keywords[i].first.c_str();
            order.push_back(&k.node);
            lines_.push_back(keywords[i]);
            if (client_every != 0 && (i + 1) % client_every == 0) {
                ClientNode &c = clients_[(i + 1) / client_every - 1];
                c.node = {};
                c.node.type = kClientRow;
                c.syntax = "client" + std::to_string(i % 5);
                c.before = static_cast<long>(lines_.size());
                c.wrong = &wrong_;
                order.push_back(&c.node);
                lines_.emplace_back(c.syntax, "client");
            }
        }
        for (size_t i = 0; i + 1 < order.size(); i++)
            order[i]->alternative = order[i + 1];
        tree_.root = order.empty() ? nullptr : order[0];
        tree_.ops = kWideOps;
    }
    const parser_tree_t *tree() const { return &tree_; }
    const Lines &lines() const { return lines_; }  // in walk order
    long wrong() const { return wrong_; }

private:
    std::vector<parser_keyword_node_t> keywords_;
    std::vector<ClientNode> clients_;
    Lines lines_;
    long wrong_ = 0;
    parser_tree_t tree_{};
};

// The two walks over a whole level: '?' after a complete word and the
// listing of the empty word, which every node accepts.
struct Walk {
    const char *name;
    std::string (*frame)(const std::string &listing);
    void (*run)(parser_config_t *context);
};

const Walk kWalks[] = {
    {"help of the level", [](const std::string &l) { return l; },
     [](parser_config_t *c) {
         parser_display_help_for_level(c->tree->root, c);
     }},
    {"listing", [](const std::string &l) { return "\n" + l + "\n"; },
     [](parser_config_t *c) {
         c->word = "";
         parser_display_expansions("", c->tree->root, c, 0);
     }},
};

TEST_F(HelpTable, WideLevelWalksListTheStableByteOrderAndClientsSeeItSorted) {
    for (const Walk &walk : kWalks)
        // Each client node reads the whole chain: few of them in a long one.
        for (auto [n, client_every] : {std::pair<size_t, size_t>{3, 0},
                                       {3, 1},
                                       {40, 1},
                                       {40, 7},
                                       {300, 7},
                                       {300, 100},
                                       {5000, 0},
                                       {5000, 1000}})
            for (const Arrival &arrival : kArrivals) {
                SCOPED_TRACE(std::string(walk.name) + ", " + arrival.name +
                             ", " + std::to_string(n) +
                             " keywords, a client node after every " +
                             std::to_string(client_every));
                Lines keywords = tie_laden_level(n, 3);
                arrival.arrange(&keywords, 3);
                WideLevel level(keywords, client_every);
                t.ctx.tree = level.tree();
                walk.run(&t.ctx);
                EXPECT_EQ(io.take(),
                          walk.frame(expected_listing(level.lines())));
                EXPECT_EQ(level.wrong(), 0);
                EXPECT_EQ(t.ctx.help_list, nullptr);
            }
}

// A listing's allocations other than its lines' (the batch, its sorting
// room, the index) may each fail: the output stays the same and nothing
// is left behind.
TEST_F(HelpTable, WideLevelWalksLoseNothingWhenTheirWorkingMemoryIsShort) {
    for (const Walk &walk : kWalks)
        for (const Arrival &arrival : kArrivals) {
            SCOPED_TRACE(std::string(walk.name) + ", " + arrival.name);
            Lines keywords = tie_laden_level(1000, 4);
            arrival.arrange(&keywords, 4);
            WideLevel level(keywords, 0);
            t.ctx.tree = level.tree();
            walk.run(&t.ctx);
            std::string full = io.take();
            ASSERT_EQ(full, walk.frame(expected_listing(level.lines())));
            std::vector<unsigned> working;
            {
                alloc_fail::Plan plan(alloc_fail::Plan::kCount);
                walk.run(&t.ctx);
                for (unsigned i = 1; i <= alloc_fail::calls(); i++)
                    if (alloc_fail::size_of_call(i) > 256)  // not a line
                        working.push_back(i);
            }
            io.take();
            EXPECT_GE(working.size(), 2u);
            for (unsigned call : working) {
                SCOPED_TRACE("allocation " + std::to_string(call) + " fails");
                {
                    alloc_fail::Plan plan(alloc_fail::Plan::kNth, call);
                    walk.run(&t.ctx);
                    EXPECT_EQ(alloc_fail::failures(), 1u);
                }
                EXPECT_EQ(io.take(), full);
                EXPECT_EQ(alloc_fail::live(), 0u);
            }
        }
}

}  // namespace
