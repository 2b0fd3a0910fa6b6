// The help text table: immediate lines, sorted collection, the line format.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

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
// compares without reading the line, and some share all sixteen.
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
                                        "interface-vlan-1x"};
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

}  // namespace
