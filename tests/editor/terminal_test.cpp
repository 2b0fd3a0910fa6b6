// The editor record's defaults and the terminal layer, on a real
// pseudo-terminal placed on descriptor 0 and on a pipe.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "editor_support.h"

namespace {

using test::StdinFrom;

// Checks how a line editor's record gets its defaults and how terminal size, control keys and raw
// mode are read, set and restored, by calling the functions with descriptor 0 swapped for a pipe
// or a pseudo-terminal. One fixture per kind of descriptor does the swap in SetUp and undoes it in
// TearDown. On the pseudo-terminal, the tests prepare and inspect state with direct ioctl and
// termios calls, so the functions are judged against the kernel's view. The later tests run whole
// reads and compare terminal attributes around them; a save must come before raw mode, and a
// restore after it.
class OnPipe : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(fds_), 0);
        stdin_ = new StdinFrom(fds_[0]);
    }
    void TearDown() override {
        // Deleted before the pipe ends are closed, so the helper never outlives the descriptor it
        // was given.
        delete stdin_;
        close(fds_[0]);
        close(fds_[1]);
    }
    int fds_[2] = {-1, -1};
    StdinFrom *stdin_ = nullptr;
};

TEST_F(OnPipe, TheRecordTakesTheFixedDefaults) {
    editor_config_t ed;
    // Filling the record with 0x5a makes a field that the init skips show up as garbage. With a
    // zeroed record, the later checks for 0 and nullptr would pass even if nothing had been
    // written.
    memset(&ed, 0x5a, sizeof ed);
    EXPECT_EQ(editor_init_config(&ed), 0);
    EXPECT_EQ(ed.screen_width, 80);
    EXPECT_EQ(ed.screen_height, 24);
    EXPECT_EQ(ed.scroll_step, 20);
    EXPECT_EQ(ed.backspace_key, 127);
    EXPECT_EQ(ed.backspace2_key, 8);
    EXPECT_EQ(ed.word_erase_key, 23);
    EXPECT_EQ(ed.kill_key, 23);
    // The order here must match the order of want, since the two arrays are compared by position
    // and a failure reports only that position.
    const int8_t fixed[] = {
        ed.end_key,          ed.home_key,     ed.delete_key,
        ed.back_key,         ed.forward_key,  ed.kill_to_end_key,
        ed.redraw_key,       ed.redraw2_key,  ed.history_prev_key,
        ed.history_next_key, ed.complete_key, ed.help_key,
        ed.complete2_key,    ed.spare_key};
    const int8_t want[] = {5, 1, 4, 2, 6, 11, 12, 18, 16, 14, 9, 63, 0, 0};
    // sizeof gives the element count only because int8_t is one byte wide.
    for (size_t i = 0; i < sizeof want; i++)
        EXPECT_EQ(fixed[i], want[i]) << "key " << i;
    EXPECT_STREQ(ed.prompt, "> ");
    EXPECT_EQ(ed.header, nullptr);
    EXPECT_EQ(ed.history_max, 10u);
    EXPECT_EQ(ed.line_len, 0);
    EXPECT_EQ(ed.cursor, 0);
    EXPECT_EQ(ed.cursor_col, 0);
    EXPECT_EQ(ed.window_start, 0);
    EXPECT_EQ(ed.in_quotes, 0);
    EXPECT_EQ(ed.spare, 0);
    EXPECT_EQ(ed.eof, 0);
    EXPECT_EQ(ed.error_shown, 0);
    EXPECT_EQ(ed.saved_line, nullptr);
    EXPECT_EQ(ed.history, nullptr);
    EXPECT_EQ(ed.idle_hook, nullptr);
}

TEST_F(OnPipe, TheTerminalCallsAnswerWithDefaultsAndDoNothing) {
    // Starting at -1 shows that both outputs are written on a pipe: the call succeeds, yet gives 0
    // rows and 80 columns.
    int rows = -1, columns = -1;
    EXPECT_EQ(tty_get_winsize(0, &rows, &columns), 0);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 80);
    EXPECT_EQ(tty_get_backspace_key(0), 127);
    EXPECT_EQ(tty_get_word_erase_key(0), 23);
    EXPECT_EQ(tty_get_kill_key(0), 23);
    // Unlike the getters, which fall back to defaults, setting a size fails when there is no
    // terminal to set it on.
    EXPECT_EQ(tty_set_winsize(0, 10, 10), -1);
    editor_config_t ed{};
    EXPECT_EQ(editor_save_tty_state(&ed), 0);
    EXPECT_EQ(editor_set_tty_raw(&ed), 0);
    EXPECT_EQ(editor_restore_tty_state(&ed), 0);
}

// A pseudo-terminal whose slave side is standard input.
class OnPty : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        stdin_ = new StdinFrom(slave_);
    }
    void TearDown() override {
        delete stdin_;
        close(slave_);
        close(master_);
    }
    void set_size(unsigned short rows, unsigned short columns) {
        // The pixel sizes are nonzero so that a later resize which cleared them would be noticed.
        struct winsize ws = {rows, columns, 640, 480};
        ASSERT_EQ(ioctl(slave_, TIOCSWINSZ, &ws), 0);
    }
    struct termios attrs() {
        struct termios t;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(tcgetattr(slave_, &t), 0);
        return t;
    }
    void set_attrs(const struct termios &t) {
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
    }
    // Reads, changes one entry and writes back, so control characters set by earlier calls stay in
    // force.
    void set_control(int index, unsigned char value) {
        struct termios t = attrs();
        t.c_cc[index] = value;
        set_attrs(t);
    }
    int master_ = -1, slave_ = -1;
    StdinFrom *stdin_ = nullptr;
};

TEST_F(OnPty, WindowSizeIsReadAndSetKeepingThePixelSizes) {
    set_size(30, 100);
    int rows = 0, columns = 0;
    EXPECT_EQ(tty_get_winsize(0, &rows, &columns), 0);
    EXPECT_EQ(rows, 30);
    EXPECT_EQ(columns, 100);
    EXPECT_EQ(tty_set_winsize(0, 40, 132), 0);
    struct winsize ws;
    ASSERT_EQ(ioctl(slave_, TIOCGWINSZ, &ws), 0);
    EXPECT_EQ(ws.ws_row, 40);
    EXPECT_EQ(ws.ws_col, 132);
    EXPECT_EQ(ws.ws_xpixel, 640);
    EXPECT_EQ(ws.ws_ypixel, 480);
    editor_config_t ed{};
    EXPECT_EQ(editor_set_screen(&ed), 0);
    EXPECT_EQ(ed.screen_width, 132);
    EXPECT_EQ(ed.screen_height, 40);
    // The scroll step is a quarter of the width, rounded down: 132 / 4 = 33.
    EXPECT_EQ(ed.scroll_step, 33);
}

TEST_F(OnPty, AZeroByZeroSizeIsUnreadableAndGivesTheDefaults) {
    set_size(0, 0);
    // The -7 values must survive: when the size is unreadable, the call returns 1 and leaves both
    // outputs alone.
    int rows = -7, columns = -7;
    EXPECT_EQ(tty_get_winsize(0, &rows, &columns), 1);
    EXPECT_EQ(rows, -7);
    EXPECT_EQ(columns, -7);
    editor_config_t ed{};
    // The result 1 reports the unreadable size, but the record is still filled with usable
    // defaults, and editor_init_config passes the same 1 on.
    EXPECT_EQ(editor_set_screen(&ed), 1);
    EXPECT_EQ(ed.screen_width, 80);
    EXPECT_EQ(ed.screen_height, 24);
    EXPECT_EQ(ed.scroll_step, 20);
    EXPECT_EQ(editor_init_config(&ed), 1);
}

// Mind the order: the input is rows then columns, the expected result width then height. {50, 0,
// 80, 50, 20} means 50 rows and no columns, giving width 80 and height 50.
struct SizeCase {
    unsigned short rows, columns;
    int width, height, step;
};

class PtySizes : public OnPty, public testing::WithParamInterface<SizeCase> {};

TEST_P(PtySizes, OneZeroCountTakesItsOwnDefault) {
    const SizeCase c = GetParam();
    set_size(c.rows, c.columns);
    editor_config_t ed{};
    EXPECT_EQ(editor_set_screen(&ed), 0);
    EXPECT_EQ(ed.screen_width, c.width);
    EXPECT_EQ(ed.screen_height, c.height);
    EXPECT_EQ(ed.scroll_step, c.step);
}

// The last two cases pin the rounding of the step: 3 / 4 gives 0 and 7 / 4 gives 1.
INSTANTIATE_TEST_SUITE_P(Sizes, PtySizes,
                         testing::Values(SizeCase{0, 81, 81, 24, 20},
                                         SizeCase{50, 0, 80, 50, 20},
                                         SizeCase{24, 3, 3, 24, 0},
                                         SizeCase{24, 7, 7, 24, 1}));

TEST_F(OnPty, ControlCharactersAreTheTerminalsSignExtended) {
    set_control(VERASE, 8);
    set_control(VWERASE, 0x17);
    // 0xe0 is 224, which as a signed byte is 224 - 256 = -32.
    set_control(VKILL, 0xe0);
    EXPECT_EQ(tty_get_backspace_key(0), 8);
    EXPECT_EQ(tty_get_word_erase_key(0), 23);
    EXPECT_EQ(tty_get_kill_key(0), -32);
    editor_config_t ed{};
    editor_init_config(&ed);
    EXPECT_EQ(ed.backspace_key, 8);
    // The second backspace key is whichever of 8 and 127 the terminal does not use, so both codes
    // erase.
    EXPECT_EQ(ed.backspace2_key, 127);
    EXPECT_EQ(ed.kill_key, -32);
    set_control(VERASE, 127);
    set_control(VKILL, 21);
    editor_init_config(&ed);
    EXPECT_EQ(ed.backspace_key, 127);
    EXPECT_EQ(ed.backspace2_key, 8);
    EXPECT_EQ(ed.kill_key, 21);
}

TEST_F(OnPty, RawModeClearsOnlyTheLineFlagsAndRestoreBringsAllBack) {
    struct termios t = attrs();
    // Flags are switched on first so that clearing them, or leaving them alone, can be seen.
    t.c_iflag |= INLCR | ICRNL | IXON;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNCR);
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ECHO | ECHOE | ECHOKE | ECHONL | ICANON | ISIG | IEXTEN;
    // Unusual values, to show that raw mode leaves the control character array untouched.
    t.c_cc[VMIN] = 3;
    t.c_cc[VTIME] = 2;
    set_attrs(t);
    // Read back rather than reusing t, because tcsetattr may succeed after applying only some of
    // the changes.
    struct termios before = attrs();

    editor_config_t ed{};
    EXPECT_EQ(editor_save_tty_state(&ed), 0);
    EXPECT_EQ(editor_set_tty_raw(&ed), 0);
    struct termios raw = attrs();
    EXPECT_EQ(raw.c_iflag,
              before.c_iflag & ~static_cast<tcflag_t>(INLCR | IGNCR | ICRNL));
    // ISIG and IEXTEN are not in the mask, so signal keys such as the interrupt character still
    // act in raw mode.
    EXPECT_EQ(raw.c_lflag,
              before.c_lflag & ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOKE |
                                                      ECHONL | ICANON));
    EXPECT_EQ(raw.c_oflag, before.c_oflag);
    EXPECT_EQ(raw.c_cflag, before.c_cflag);
    EXPECT_EQ(memcmp(raw.c_cc, before.c_cc, sizeof raw.c_cc), 0);

    EXPECT_EQ(editor_restore_tty_state(&ed), 0);
    struct termios after = attrs();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

TEST_F(OnPty, RestoreAppliesWhateverWasSaved) {
    editor_config_t ed{};
    ASSERT_EQ(editor_save_tty_state(&ed), 0);
    // Editing the saved copy proves that restore writes what saved_tty holds, not some other
    // record of the earlier state.
    ed.saved_tty.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ed.saved_tty.c_cc[VKILL] = 0x15;
    EXPECT_EQ(editor_restore_tty_state(&ed), 0);
    struct termios now = attrs();
    EXPECT_EQ(now.c_lflag & ECHO, 0u);
    EXPECT_EQ(now.c_cc[VKILL], 0x15);
}

// In raw mode a typed carriage return arrives as 13, at once.
TEST_F(OnPty, RawModeDeliversACarriageReturnUnchanged) {
    editor_config_t ed{};
    editor_save_tty_state(&ed);
    editor_set_tty_raw(&ed);
    // Writing to the master side acts as typing. With ICANON on, the first read would wait for a
    // line end, and with ICRNL on, the 13 would arrive as 10.
    ASSERT_EQ(write(master_, "a\r", 2), 2);
    char got[2] = {0, 0};
    ASSERT_EQ(read(0, got, 1), 1);
    ASSERT_EQ(read(0, got + 1, 1), 1);
    EXPECT_EQ(got[0], 'a');
    EXPECT_EQ(got[1], '\r');
    editor_restore_tty_state(&ed);
}

// Compares field by field, since a memcmp of the whole structure would also compare padding bytes.
bool same_attrs(const struct termios &a, const struct termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
           a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The reads that go raw themselves, each given a line ending in Enter.
struct RawRead {
    const char *name;
    void (*read)(test::EditorBench &bench, test::Context &context);
};

// Found by googletest through the argument's namespace; without it, a failing parameter would be
// printed as raw bytes.
void PrintTo(const RawRead &r, std::ostream *os) { *os << r.name; }

const RawRead kRawReads[] = {
    {"line",
     [](test::EditorBench &bench, test::Context &context) {
         // The keys are queued before the call, so the read finds a complete line ending in Enter.
         bench.io.feed("show\r");
         EXPECT_STREQ(editor_readline(&context.ctx, &bench.ed), "show");
     }},
    {"secret",
     [](test::EditorBench &bench, test::Context &) {
         char secret[16];
         bench.io.feed("s3cret\r");
         // The result counts the six characters of the secret, without the Enter.
         EXPECT_EQ(
             editor_read_secret(&bench.ed, nullptr, secret, sizeof secret, '*'),
             6);
     }},
};

// The bench and context are built before SetUp swaps descriptor 0 and destroyed after TearDown,
// and each test gets fresh ones.
class RawReads : public OnPty, public testing::WithParamInterface<RawRead> {
protected:
    test::EditorBench bench;
    test::Context context;
};

// Alone, a read saves the terminal, goes raw and gives the terminal back.
TEST_P(RawReads, AloneSaveGoRawAndGiveTheTerminalBack) {
    struct termios before = attrs();
    GetParam().read(bench, context);
    EXPECT_TRUE(same_attrs(attrs(), before));
    // The record starts without a save by the test, so a match here shows that the read itself
    // saved the state.
    EXPECT_TRUE(same_attrs(bench.ed.saved_tty, before));
}

// Inside raw mode a client (a session) keeps for its whole run, a read
// leaves the terminal raw and the saved state as it was: the client's
// restore then gives back the state found before raw mode, not raw mode.
TEST_P(RawReads, InsideRawModeLeaveTheSavedStateAlone) {
    struct termios before = attrs();
    ASSERT_EQ(editor_save_tty_state(&bench.ed), 0);
    ASSERT_EQ(editor_set_tty_raw(&bench.ed), 0);
    struct termios raw = attrs();
    GetParam().read(bench, context);
    // A second read catches a first one that left the record believing raw mode had ended.
    GetParam().read(bench, context);
    EXPECT_TRUE(same_attrs(attrs(), raw));
    EXPECT_TRUE(same_attrs(bench.ed.saved_tty, before));
    ASSERT_EQ(editor_restore_tty_state(&bench.ed), 0);
    EXPECT_TRUE(same_attrs(attrs(), before));
    // After the client's restore, the read must again enter and leave raw mode by itself.
    GetParam().read(bench, context);  // alone again
    EXPECT_TRUE(same_attrs(attrs(), before));
}

INSTANTIATE_TEST_SUITE_P(Editor, RawReads, testing::ValuesIn(kRawReads),
                         [](const testing::TestParamInfo<RawRead> &info) {
                             // The suffix becomes part of the test name, so each name must be
                             // unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
