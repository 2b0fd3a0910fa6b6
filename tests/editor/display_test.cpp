// The one-row display: exact output of the editing primitives, and what an
// emulated terminal shows after long random edit sequences.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "editor_support.h"

namespace {

using test::EditorBench;

std::string backspaces(int n) {
    return std::string(static_cast<size_t>(n), '\b');
}

// Characters 'a'..'z' and '0'..'9' in turn, so every index is recognisable.
std::string pattern(int n, int from = 0) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = from; i < from + n; i++)
        s += kChars[i % 36];
    return s;
}

// Puts a line into the record shown from its start with the cursor at
// `cursor`, as a redraw leaves it.
void show(EditorBench &b, const std::string &line, int cursor) {
    b.start();
    memcpy(b.ed.line, line.c_str(), line.size() + 1);
    b.ed.line_len = static_cast<int>(line.size());
    b.ed.cursor = cursor;
    editor_scroll_display(0, &b.ed);
    b.flush();
}

class TypedLine : public testing::Test {
protected:
    // 74 characters typed into an empty line on an 80-column row.
    void SetUp() override {
        b.start();
        b.type(line.substr(0, 73));
        typed73 = b.flush();
        b.type(line.substr(73, 1));
        typed74 = b.flush();
    }
    EditorBench b{80};
    std::string line = pattern(74);
    std::string typed73, typed74;
};

TEST_F(TypedLine, TypingEchoesUntilTheRightLimitThenScrollsByAQuarter) {
    EXPECT_EQ(typed73, line.substr(0, 73));
    std::string want = "\r> ..." + line.substr(23, 51) + std::string(19, ' ') +
                       "   " + backspaces(22);
    EXPECT_EQ(typed74, want);
    EXPECT_EQ(b.ed.window_start, 23);
    EXPECT_EQ(b.ed.text_col, 5);
    EXPECT_EQ(b.ed.cursor_col, 56);
    EXPECT_EQ(b.ed.drawn_end, 55);
    EXPECT_TRUE(b.shows_line());
}

TEST_F(TypedLine, HomeRedrawsFromTheStartWithTheRightMarker) {
    editor_motion_key(1, nullptr, &b.ed);
    EXPECT_EQ(b.flush(), "\r> " + line.substr(0, 73) + "..." + backspaces(76));
    EXPECT_EQ(b.ed.window_start, 0);
    EXPECT_EQ(b.ed.text_col, 2);
    EXPECT_EQ(b.ed.cursor_col, 2);
    EXPECT_EQ(b.ed.drawn_end, 78);
    EXPECT_TRUE(b.shows_line());
}

// A jump past the right of the row scrolls the cursor to ten columns
// before the row's end, as typing does.
TEST_F(TypedLine, EndFromHomeScrollsTheCursorToTenColumnsFromTheRight) {
    editor_motion_key(1, nullptr, &b.ed);
    b.flush();
    editor_motion_key(5, nullptr, &b.ed);
    b.flush();
    EXPECT_EQ(b.ed.cursor_col, 70);
    EXPECT_EQ(b.ed.window_start, 74 - (70 - b.ed.text_col));
    EXPECT_TRUE(b.shows_line());
}

TEST(Display, RedrawOfAShortLineSkipsColumnsThatNeverHeldText) {
    EditorBench b;
    b.start();
    b.type("show");
    b.flush();
    EXPECT_EQ(b.ed.drawn_end, 6);
    b.ed.cursor = 0;  // as after stepping back without output
    b.ed.cursor_col = 2;
    editor_motion_key(12, nullptr, &b.ed);
    EXPECT_EQ(b.io.take(), "\r> show   " + backspaces(7));
}

TEST(Display, BackAtTheStartAndForwardAtTheEndWriteNothing) {
    EditorBench b;
    b.start();
    editor_motion_key(2, nullptr, &b.ed);
    b.type("ab");
    b.flush();
    editor_motion_key(6, nullptr, &b.ed);
    EXPECT_EQ(b.flush(), "");
    editor_motion_key(1, nullptr, &b.ed);
    b.flush();
    editor_motion_key(2, nullptr, &b.ed);
    EXPECT_EQ(b.flush(), "");
    EXPECT_TRUE(b.shows_line());
}

TEST(Display, StepsWithinTheRowUseBackspacesAndRewrittenCharacters) {
    EditorBench b;
    b.start();
    b.type("interface");
    b.flush();
    editor_motion_key(2, nullptr, &b.ed);
    editor_motion_key(2, nullptr, &b.ed);
    EXPECT_EQ(b.flush(), "\b\b");
    editor_motion_key(6, nullptr, &b.ed);
    EXPECT_EQ(b.flush(), "c");
    editor_motion_key(5, nullptr, &b.ed);
    EXPECT_EQ(b.flush(), "e");
    editor_motion_key(18, nullptr, &b.ed);
    EXPECT_EQ(b.flush(), "\r> interface   " + backspaces(3));
    EXPECT_TRUE(b.shows_line());
}

TEST(Display, ErasingInsideALongLineRewritesTheTailUpToTheRightLimit) {
    EditorBench b;
    std::string line = pattern(100);
    show(b, line, 38);
    ASSERT_EQ(b.ed.cursor_col, 40);
    editor_erase_before(10, &b.ed);
    EXPECT_EQ(b.flush(), backspaces(10) + line.substr(38, 45) + backspaces(45));
    EXPECT_EQ(b.ed.cursor_col, 30);
    EXPECT_TRUE(b.shows_line());
}

TEST(Display, DeletingTheLastCharacterBlanksItsColumn) {
    EditorBench b;
    b.start();
    b.type("abc");
    editor_motion_key(2, nullptr, &b.ed);
    b.flush();
    editor_delete_under_cursor(&b.ed);
    EXPECT_EQ(b.flush(), "   " + backspaces(3));
    EXPECT_EQ(b.text(), "ab");
    EXPECT_TRUE(b.shows_line());
}

TEST(Display, RefusalsAreTheBellAlone) {
    EditorBench b(80, "> ", 3);
    b.start();
    editor_erase_before(1, &b.ed);
    EXPECT_EQ(b.flush(), "\a");
    editor_delete_under_cursor(&b.ed);
    EXPECT_EQ(b.flush(), "\a");
    b.type("abcd");
    EXPECT_EQ(b.flush(), "abc\a");
    editor_erase_before(0, &b.ed);
    EXPECT_EQ(b.flush(), "\a");
    EXPECT_EQ(editor_beep(0), 7);
    EXPECT_EQ(b.flush(), "\a");
    EXPECT_TRUE(b.shows_line());
}

TEST(Display, ErrorCaretMarksTheStopOffset) {
    EditorBench b;
    test::Context c;
    b.start();
    b.type("show foo");
    b.flush();
    c.ctx.editor = &b.ed;
    c.ctx.stop_offset = 5;
    c.ctx.error_hook_done = 0;
    editor_show_error_caret(&c.ctx);
    EXPECT_EQ(b.io.take(), "\n" + std::string(7, ' ') + "^\n");
    EXPECT_EQ(c.ctx.error_hook_done, 1);
}

TEST(Display, ErrorCaretScrollsAHiddenPositionIntoView) {
    EditorBench b;
    test::Context c;
    b.start();
    b.type(pattern(150));
    c.ctx.editor = &b.ed;
    c.ctx.stop_offset = 3;
    editor_show_error_caret(&c.ctx);
    std::string out = b.io.take();
    size_t newline = out.find('\n');
    ASSERT_NE(newline, std::string::npos);
    b.screen.feed(out.substr(0, newline));
    EXPECT_TRUE(b.shows_line());
    EXPECT_EQ(b.ed.window_start, 0);
    EXPECT_EQ(out.substr(newline), "\n" + std::string(5, ' ') + "^\n");
}

// Insertion that makes the line end exactly at the right limit: nothing is
// hidden, so no "..." may appear there.
TEST(DisplayMended, InsertionEndingAtTheRightLimitWritesNoMarker) {
    EditorBench b;
    std::string line = pattern(72);
    show(b, line, 10);
    editor_insert_char('X', &b.ed);
    EXPECT_EQ(b.flush(), "X" + line.substr(10) + backspaces(62));
    EXPECT_TRUE(b.shows_line());
}

// The tail of a line with hidden text ends well left of the right limit
// after a long erase: the freed columns and the old "..." are blanked, and
// nothing goes past the last writable column.
TEST(DisplayMended, LongEraseBlanksTheOldMarkerWithoutPassingTheRow) {
    EditorBench b;
    std::string line = pattern(80);
    show(b, line, 50);
    ASSERT_EQ(b.ed.window_start, 0);
    editor_erase_before(20, &b.ed);
    std::string want = backspaces(20) + line.substr(50) + std::string(16, ' ') +
                       backspaces(46);
    EXPECT_EQ(b.flush(), want);
    EXPECT_TRUE(b.shows_line());
}

// A hidden tail of one character: an erase of 10 frees ten columns, but the
// old "..." reaches further.
TEST(DisplayMended, EraseBlanksAMarkerBeyondTheFreedColumns) {
    EditorBench b;
    show(b, pattern(74), 40);
    editor_erase_before(10, &b.ed);
    EXPECT_TRUE(b.shows_line());
}

// Erasing more than the visible part before the cursor: the row scrolls so
// that the cursor stays inside the text area, also from column
// screen_width - 10, where the shift judged after the cursor moved is 0.
class LongErase : public testing::TestWithParam<int> {};

TEST_P(LongErase, ScrollsBackToShowTheCursor) {
    EditorBench b;
    b.start();
    b.type(pattern(150));
    int column = GetParam();
    for (int i = 0; i < 200 && b.ed.cursor_col != column; i++)
        editor_motion_key(2, nullptr, &b.ed);
    ASSERT_EQ(b.ed.cursor_col, column);
    ASSERT_GT(b.ed.window_start, 60);
    EXPECT_TRUE(b.shows_line());
    int keep = 3;
    editor_erase_before(b.ed.cursor - keep, &b.ed);
    EXPECT_EQ(b.text().substr(0, 3), pattern(3));
    EXPECT_EQ(b.ed.cursor, keep);
    EXPECT_TRUE(b.shows_line());
}

INSTANTIATE_TEST_SUITE_P(FromColumns, LongErase, testing::Values(70, 40, 12));

struct Geometry {
    int width;
    const char *prompt;
};

void PrintTo(const Geometry &g, std::ostream *os) {
    *os << g.width << " columns, prompt \"" << g.prompt << "\"";
}

class RandomEdits : public testing::TestWithParam<Geometry> {};

// Every primitive, chosen at random with random counts, on lines longer
// than the row; the screen is checked after each edit.
TEST_P(RandomEdits, TheRowAlwaysShowsTheLine) {
    const Geometry g = GetParam();
    for (unsigned seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) {
            return static_cast<int>(rng() % static_cast<unsigned>(n));
        };
        EditorBench b(g.width, g.prompt, 40 + pick(200));
        editor_history_create(&b.ed);
        b.start();
        static const char kKeys[] = {5, 1, 2, 6, 12, 18};
        for (int step = 0; step < 1500; step++) {
            int what = pick(100);
            std::string op;
            if (what < 45) {
                op = "insert";
                editor_insert_char(pick(3) == 0 ? ' ' : 'a' + pick(26), &b.ed);
            } else if (what < 55) {
                op = "erase 1";
                editor_erase_before(1, &b.ed);
            } else if (what < 60) {
                int n = b.ed.cursor > 0 ? 1 + pick(b.ed.cursor) : 1;
                op = "erase " + std::to_string(n);
                editor_erase_before(n, &b.ed);
            } else if (what < 68) {
                op = "delete";
                editor_delete_under_cursor(&b.ed);
            } else if (what < 96) {
                int key = kKeys[pick(6)];
                op = "key " + std::to_string(key);
                int repeat = key == 2 || key == 6 ? 1 + pick(20) : 1;
                for (int i = 0; i < repeat; i++)
                    editor_motion_key(key, nullptr, &b.ed);
            } else if (what < 97) {
                op = "recall";
                std::string line = pattern(pick(250), pick(36));
                editor_history_add_entry(&b.ed, line.c_str());
                editor_history_key(16, nullptr, &b.ed);
            } else if (what < 98) {
                op = "cut at cursor";
                b.ed.line_len = b.ed.cursor;
                b.ed.line[b.ed.cursor] = '\0';
                editor_move_to(b.ed.cursor, &b.ed);
            } else {
                op = "move to random index";
                editor_move_to(pick(b.ed.line_len + 1), &b.ed);
            }
            testing::AssertionResult ok = b.shows_line();
            ASSERT_TRUE(ok) << "step " << step << " " << op << " cursor "
                            << b.ed.cursor << " len " << b.ed.line_len;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, RandomEdits,
    testing::Values(Geometry{80, "> "}, Geometry{80, ""},
                    Geometry{80, "router(config-if)# "}, Geometry{40, "> "},
                    Geometry{30, "host# "}, Geometry{24, "> "},
                    Geometry{20, "> "}, Geometry{16, ""}, Geometry{12, ""},
                    Geometry{26, "ab> "}, Geometry{132, "> "}));

}  // namespace
