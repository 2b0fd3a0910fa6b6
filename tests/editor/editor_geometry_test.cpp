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

}  // namespace
