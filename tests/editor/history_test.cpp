// The command history: limit, no-repeat rule, blank lines, browsing with the
// saved line, memory shortage, and its release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_fail.h"
#include "editor_support.h"

namespace {

using test::EditorBench;

// Makes the n-th allocation from now fail.
struct FailAllocation {
    // The failure is armed for the object's lifetime only. The tests therefore give it a block of
    // its own, so that it is disarmed before the checks and additions that follow.
    explicit FailAllocation(unsigned n) { alloc_fail::fail_nth(n); }
    ~FailAllocation() { alloc_fail::disarm(); }
};

// Compared with the whole captured output, so the two blanks after the full stop and the final
// newline count, and nothing else may be written.
const char kNotStored[] =
    "XXX Little memory remains.  Command not stored in history.\n";
const char kDisabled[] =
    "XXX Little memory remains.  Command history has been disabled.\n";

class History : public testing::Test {
protected:
    // EditorBench leaves the history unmade, so it is created here. start() then writes the prompt
    // and flushes it, so a later flush() returns only what the keys wrote.
    void SetUp() override {
        editor_history_create(&b.ed);
        ASSERT_NE(b.ed.history, nullptr);
        b.start();
    }
    void add(const std::string &line) {
        editor_history_add_entry(&b.ed, line.c_str());
    }
    // Oldest first: new lines are found at the tail, and a full history loses its head.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (void *e = list_get_head(b.ed.history); e != nullptr;
             e = list_get_next(b.ed.history, e))
            out.emplace_back(static_cast<editor_history_entry_t *>(e)->text);
        return out;
    }
    // The key handler is called directly, with no parser context. 16 is Ctrl-P and 14 is Ctrl-N in
    // ASCII.
    void key(int c) { editor_history_key(c, nullptr, &b.ed); }
    void prev() { key(16); }
    void next() { key(14); }

    EditorBench b{80};
};

TEST_F(History, IsMadeEmptyWithItsName) {
    EXPECT_STREQ(b.ed.history->name, "parser cmd history");
    EXPECT_EQ(b.ed.history->offset, 0u);
    EXPECT_EQ(b.ed.history->count, 0u);
    EXPECT_EQ(b.ed.history_pos, nullptr);
}

TEST_F(History, TheEleventhLineDropsTheOldest) {
    // history_max is left as the configuration set it, so this also pins the default limit of ten.
    for (int i = 1; i <= 11; i++)
        add("line " + std::to_string(i));
    std::vector<std::string> e = entries();
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e.front(), "line 2");
    EXPECT_EQ(e.back(), "line 11");
}

TEST_F(History, RepeatsInARowAreStoredOnce) {
    add("show");
    add("show");
    EXPECT_EQ(entries(), (std::vector<std::string>{"show"}));
    // Only the newest entry counts as a repeat: with "set" in between, "show" is stored a second
    // time.
    add("set");
    add("show");
    EXPECT_EQ(entries(), (std::vector<std::string>{"show", "set", "show"}));
}

TEST_F(History, BlankLinesAreNeverStoredAndKeepThePosition) {
    add("show");
    prev();
    auto *pos = b.ed.history_pos;
    ASSERT_NE(pos, nullptr);
    add("");
    add("    ");
    EXPECT_EQ(entries(), (std::vector<std::string>{"show"}));
    EXPECT_EQ(b.ed.history_pos, pos);
}

TEST_F(History, AnEqualLineEndsBrowsingWithoutANewEntry) {
    add("show");
    prev();
    add("show");
    EXPECT_EQ(b.ed.history_pos, nullptr);
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(History, WithALimitOfZeroEachLineReplacesTheOnlyEntry) {
    // Zero does not turn storing off: "a" is still kept until "b" takes its place.
    b.ed.history_max = 0;
    add("a");
    add("b");
    EXPECT_EQ(entries(), (std::vector<std::string>{"b"}));
}

TEST_F(History, ALoweredLimitIsHonouredAtTheNextLine) {
    for (int i = 0; i < 6; i++)
        add("l" + std::to_string(i));
    // Six entries, l0 to l5, meet a limit of two: one addition must drop five of them, not just
    // one, to leave l5 and the new line.
    b.ed.history_max = 2;
    add("new");
    EXPECT_EQ(entries(), (std::vector<std::string>{"l5", "new"}));
}

TEST_F(History, EmptyHistoryAndForwardWithoutBrowsingRingTheBell) {
    prev();
    EXPECT_EQ(b.flush(), "\a");
    next();
    EXPECT_EQ(b.flush(), "\a");
    // Even with an entry stored, next has nowhere to go until prev has set a position.
    add("show");
    next();
    EXPECT_EQ(b.flush(), "\a");
}

TEST_F(History, WithoutAHistoryTheKeysDoNothing) {
    // Cleaning up removes the history itself. The keys are then silent, whereas an empty history
    // rings the bell.
    editor_cleanup_config(&b.ed);
    prev();
    next();
    EXPECT_EQ(b.flush(), "");
}

TEST_F(History, BrowsingBackAndForthReturnsTheHalfTypedLine) {
    add("show version");
    add("set clock");
    b.type("sh int");
    b.flush();
    prev();
    EXPECT_EQ(b.text(), "set clock");
    EXPECT_EQ(b.ed.cursor, 9);
    EXPECT_TRUE(b.shows_line());
    prev();
    EXPECT_EQ(b.text(), "show version");
    EXPECT_TRUE(b.shows_line());
    prev();  // the oldest: bell, line kept
    EXPECT_EQ(b.flush(), "\a");
    EXPECT_EQ(b.text(), "show version");
    next();
    EXPECT_EQ(b.text(), "set clock");
    // Stepping past the newest entry restores the text set aside by the first prev and releases
    // the copy, so one more next can only ring.
    next();
    EXPECT_EQ(b.text(), "sh int");
    EXPECT_EQ(b.ed.saved_line, nullptr);
    EXPECT_TRUE(b.shows_line());
    next();
    EXPECT_EQ(b.flush(), "\a");
    EXPECT_EQ(b.text(), "sh int");
}

TEST_F(History, EditingARecalledLineDoesNotEndBrowsing) {
    add("first");
    add("second");
    prev();
    b.type("XYZ");
    prev();
    EXPECT_EQ(b.text(), "first");
    // The position stayed on "second" while XYZ was typed, so prev reached "first". Coming back
    // shows the stored text without XYZ, as edits touch only the line buffer.
    next();
    EXPECT_EQ(b.text(), "second");
    EXPECT_TRUE(b.shows_line());
}

TEST_F(History, ARecalledLineIsCutToTheLineBuffer) {
    b.ed.line_max = 5;
    add("show version");
    prev();
    EXPECT_EQ(b.text(), "show ");
}

TEST_F(History, ARecalledLongLineShowsItsEndAtColumnWidthMinusSeven) {
    std::string line;
    for (int i = 0; i < 100; i++)
        line += static_cast<char>('a' + i % 26);
    add(line);
    prev();
    // The prompt takes 2 columns and the dots 3, so the 68 characters from offset 32 fill columns
    // 5 to 72. Three blanks wipe 73 to 75 and three backspaces return the cursor to 73, which is
    // 80 - 7.
    std::string want = "\r> ..." + line.substr(32) + "   " + "\b\b\b";
    EXPECT_EQ(b.flush(), want);
    EXPECT_EQ(b.ed.window_start, 32);
    EXPECT_EQ(b.ed.cursor_col, 73);
    EXPECT_EQ(b.screen.row(0).substr(2, 3), "...");
    EXPECT_TRUE(b.shows_line());
}

TEST_F(History, ARecalledLineSetsTheQuoteFlagFromItsText) {
    add("say \"hi there\"");
    b.type("x \"open");
    // Set by hand so that the recall has a flag to clear: both quotes of the recalled line are
    // paired.
    b.ed.in_quotes = 1;
    prev();
    EXPECT_EQ(b.ed.in_quotes, 0);
    add("say \"open");
    // Without a position, prev starts from the newest entry, the one with the open quote.
    b.ed.history_pos = nullptr;
    prev();
    EXPECT_EQ(b.ed.in_quotes, 1);
}

TEST_F(History, ShortageOfTheRecordDropsTheLineWithANotice) {
    add("kept");
    {
        // The first allocation of an addition below the limit is the record itself.
        FailAllocation fail(1);
        add("lost");
    }
    EXPECT_EQ(b.io.take(), kNotStored);
    EXPECT_EQ(entries(), (std::vector<std::string>{"kept"}));
}

TEST_F(History, ShortageOfTheCopyDropsTheLineAndAReusedEntry) {
    b.ed.history_max = 2;
    add("one");
    add("two");
    {
        FailAllocation fail(1);  // the record is reused; the copy fails
        add("three");
    }
    EXPECT_EQ(b.io.take(), kNotStored);
    EXPECT_EQ(entries(), (std::vector<std::string>{"two"}));
    // "one" was lost with its reused record, leaving one entry under a limit of two, so "four"
    // fits without evicting "two".
    add("four");
    EXPECT_EQ(entries(), (std::vector<std::string>{"two", "four"}));
}

TEST_F(History, ShortageWhenBrowsingStartsRingsAndKeepsTheLine) {
    add("show");
    b.type("half");
    b.flush();
    {
        // Starting to browse first copies the half-typed line. If that fails, the line must stay,
        // since it could not be brought back.
        FailAllocation fail(1);
        prev();
    }
    EXPECT_EQ(b.flush(), "\a");
    EXPECT_EQ(b.text(), "half");
    EXPECT_EQ(b.ed.saved_line, nullptr);
}

TEST(HistoryCreate, ShortageDisablesTheHistoryUntilARetrySucceeds) {
    EditorBench b;
    {
        FailAllocation fail(1);
        editor_history_create(&b.ed);
    }
    EXPECT_EQ(b.io.take(), kDisabled);
    EXPECT_EQ(b.ed.history, nullptr);
    EXPECT_EQ(b.ed.history_max, 0u);
    editor_history_add_entry(&b.ed, "ignored");
    editor_history_create(&b.ed);
    ASSERT_NE(b.ed.history, nullptr);
    // The retry leaves the limit at the zero set by the failure, so "b" replaces "a" and the count
    // stays at one.
    editor_history_add_entry(&b.ed, "a");
    editor_history_add_entry(&b.ed, "b");
    EXPECT_EQ(b.ed.history->count, 1u);
}

TEST(HistoryCleanup, FreesEverythingAndCanBeRepeated) {
    EditorBench b;
    editor_cleanup_config(&b.ed);  // never made: nothing happens
    editor_history_create(&b.ed);
    b.start();
    editor_history_add_entry(&b.ed, "one");
    editor_history_add_entry(&b.ed, "two");
    editor_history_key(16, nullptr, &b.ed);  // browsing: saved_line made
    ASSERT_NE(b.ed.saved_line, nullptr);
    editor_cleanup_config(&b.ed);
    EXPECT_EQ(b.ed.history, nullptr);
    EXPECT_EQ(b.ed.history_pos, nullptr);
    EXPECT_EQ(b.ed.saved_line, nullptr);
    // The pointers are null by now, so a second clean-up has nothing to free twice. The bench's
    // destructor relies on this too.
    editor_cleanup_config(&b.ed);
    editor_history_create(&b.ed);  // a new, empty history after clean-up
    EXPECT_EQ(b.ed.history->count, 0u);
}

}  // namespace
