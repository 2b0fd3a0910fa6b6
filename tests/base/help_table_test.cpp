// The help text table: immediate lines, sorted collection, the line format.
#include <gtest/gtest.h>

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

}  // namespace
