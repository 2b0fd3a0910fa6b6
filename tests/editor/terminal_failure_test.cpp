// The terminal layer when the terminal's calls fail (as on a terminal that
// hung up), on a real pseudo-terminal on descriptor 0: each query falls
// back to its default, each change reports the failure and leaves the
// terminal as it was, and a read still reads its line.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

#include "editor_support.h"
#include "tty_fail.h"

namespace {

class FailingTerminal : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        stdin_ = new test::StdinFrom(slave_);
        ASSERT_EQ(tcgetattr(slave_, &cooked_), 0);
        ASSERT_NE(cooked_.c_lflag & ICANON, 0u);
    }
    void TearDown() override {
        delete stdin_;
        close(slave_);
        close(master_);
    }
    // The terminal as the test found it.
    bool unchanged() {
        struct termios now;
        EXPECT_EQ(tcgetattr(slave_, &now), 0);
        return now.c_lflag == cooked_.c_lflag && now.c_iflag == cooked_.c_iflag;
    }
    int master_ = -1, slave_ = -1;
    struct termios cooked_ {};
    test::StdinFrom *stdin_ = nullptr;
};

TEST_F(FailingTerminal, QueriesFallBackToTheirDefaults) {
    tty_fail::Plan plan(tty_fail::kGetAttr | tty_fail::kIoctl);
    EXPECT_EQ(tty_get_backspace_key(0), 127);
    EXPECT_EQ(tty_get_word_erase_key(0), 23);
    EXPECT_EQ(tty_get_kill_key(0), 23);
    int rows = 0, columns = 0;
    EXPECT_EQ(tty_get_winsize(0, &rows, &columns), 1);  // as unreadable
    editor_config_t ed{};
    EXPECT_EQ(editor_set_screen(&ed), 1);
    EXPECT_EQ(std::make_pair(ed.screen_width, ed.screen_height),
              std::make_pair(80, 24));
    EXPECT_EQ(tty_set_winsize(0, 30, 100), -1);
}

TEST_F(FailingTerminal, ChangesReportTheFailureAndChangeNothing) {
    editor_config_t ed{};
    {
        tty_fail::Plan plan(tty_fail::kGetAttr);
        EXPECT_EQ(editor_save_tty_state(&ed), -1);
        EXPECT_EQ(editor_set_tty_raw(&ed), -1);
    }
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(editor_save_tty_state(&ed), 0);
    {
        tty_fail::Plan plan(tty_fail::kSetAttr);
        EXPECT_EQ(editor_set_tty_raw(&ed), -1);
        EXPECT_TRUE(unchanged());
    }
    ASSERT_EQ(editor_set_tty_raw(&ed), 0);
    {
        tty_fail::Plan plan(tty_fail::kSetAttr);
        EXPECT_EQ(editor_restore_tty_state(&ed), -1);  // still raw
    }
    EXPECT_FALSE(unchanged());
    EXPECT_EQ(editor_restore_tty_state(&ed), 0);
    EXPECT_TRUE(unchanged());
}

TEST_F(FailingTerminal, AReadStillReadsItsLine) {
    test::IoCapture io;
    io.feed(
        "show\x02\x02"
        "ab\r");
    parser_config_t ctx;
    parser_init_config(&ctx);
    editor_config_t ed{};
    char line[64] = {};
    {
        tty_fail::Plan plan(tty_fail::kGetAttr | tty_fail::kSetAttr |
                            tty_fail::kIoctl);
        EXPECT_EQ(editor_init_config(&ed), 1);  // the defaults
        ed.line = line;
        ed.line_max = sizeof line - 1;
        EXPECT_STREQ(editor_readline(&ctx, &ed), "shabow");
    }
    EXPECT_TRUE(unchanged());
    editor_cleanup_config(&ed);
}

}  // namespace
