// Screen sizes from the whole int range: brought into range where they
// enter (the screen query and the start of every read), so that no width
// spins the display or overflows its arithmetic, and the line still edits.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "editor_support.h"

namespace {

struct SizeIn {
    int32_t width, height, step;  // as a client wrote them
    int32_t want_width, want_height, want_step;
};

const SizeIn kSizes[] = {
    {80, 24, 20, 80, 24, 20},  // in range: untouched
    {200, 50, 0, 200, 50, 0},  // a zero step stays (the row still scrolls)
    {0, 0, 0, 80, 24, 0},      // unknown: the unreadable terminal's
    {-1, -5, -1, 80, 24, 20},
    {INT_MIN, INT_MIN, INT_MIN, 80, 24, 20},
    {INT_MAX, INT_MAX, INT_MAX, 65535, 65535, 16383},
    {65536, 65536, 20, 65535, 65535, 20},
    {10, 24, 11, 10, 24, 2},  // a step wider than the screen
    {5, 1, 1, 9, 1, 1},       // too narrow for the markers: the narrowest row
    {1, 24, 20, 9, 24, 2},
};

TEST(Geometry, SizesAreBroughtIntoRangeAtTheStartOfARead) {
    for (const SizeIn &s : kSizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) +
                     " step " + std::to_string(s.step));
        test::NoTerminal no_terminal;
        test::IoCapture io;
        parser_config_t ctx;
        parser_init_config(&ctx);
        editor_config_t ed{};
        char line[128] = {};
        editor_init_config(&ed);
        ed.line = line;
        ed.line_max = sizeof line - 1;
        ed.screen_width = s.width;
        ed.screen_height = s.height;
        ed.scroll_step = s.step;
        // a line longer than the row, edited at both ends
        io.feed(std::string(100, 'x') + "\x01" + "ab\x05" + "cd\x02\x08\r");
        editor_readline(&ctx, &ed);
        EXPECT_EQ(ed.screen_width, s.want_width);
        EXPECT_EQ(ed.screen_height, s.want_height);
        EXPECT_EQ(ed.scroll_step, s.want_step);
        EXPECT_EQ(std::string(line), "ab" + std::string(100, 'x') + "d");
        editor_cleanup_config(&ed);
    }
}

// A screen too narrow for the prompt beside the markers and a column of
// text shows the line alone, from column 0; from the prompt plus nine
// columns on, the prompt is shown.  Either way the row never reaches the
// last two columns, never wraps, and edits as on a wide screen.
TEST(Geometry, ANarrowScreenShowsTheLineWithoutThePrompt) {
    const char *prompt = "router(config)# ";  // 16 columns
    for (int width : {5, 9, 10, 13, 24, 25, 30}) {
        SCOPED_TRACE("width " + std::to_string(width));
        test::EditorBench b(width < 9 ? 9 : width, prompt, 60);
        b.ed.screen_width = width;
        b.start();
        EXPECT_EQ(editor_shown_prompt(&b.ed) != nullptr, width >= 25);
        EXPECT_TRUE(b.shows_line());
        std::string typed;
        for (char c = 'a'; c < 'a' + 26; c++) {
            editor_insert_char(c, &b.ed);
            typed += c;
            ASSERT_TRUE(b.shows_line()) << typed;
        }
        editor_move_to(3, &b.ed);
        ASSERT_TRUE(b.shows_line());
        editor_insert_char('X', &b.ed);
        ASSERT_TRUE(b.shows_line());
        editor_erase_before(2, &b.ed);
        ASSERT_TRUE(b.shows_line());
        editor_move_to(b.ed.line_len, &b.ed);
        ASSERT_TRUE(b.shows_line());
        editor_erase_before(5, &b.ed);
        ASSERT_TRUE(b.shows_line());
        editor_scroll_display(0, &b.ed);  // the redraw key
        ASSERT_TRUE(b.shows_line());
        EXPECT_EQ(b.text(), "abdefghijklmnopqrstu");
    }
}

}  // namespace
