// The editor's options and the calls beside them: key sequences, cancel and
// suspend, messages above the line, window sizes, secret reads and the
// history walk, on captured output, the emulated screen and a real
// pseudo-terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <string>
#include <vector>

#include "alloc_fail.h"
#include "editor_support.h"
#include "grammar_fixture.h"

namespace {

// The router grammar behind an editor on an 80-column row (no terminal),
// fixed keys (^W word erase, ^U kill) and the options given.
class Options : public testing::Test {
protected:
    explicit Options(unsigned flags = EDITOR_OPT_ALL) {
        c.ctx.tree = &fixture::kRouter;
        c.ctx.error_hook = editor_show_error_caret;
        c.ctx.editor = &b.ed;
        b.ed.backspace_key = 127;
        b.ed.backspace2_key = 8;
        b.ed.word_erase_key = 23;
        b.ed.kill_key = 21;
        EXPECT_EQ(editor_set_options(&b.ed, flags), 0);
    }
    std::string read(const std::string &keys) {
        b.io.feed(keys);
        return editor_readline(&c.ctx, &b.ed);
    }
    // Keys fed one per call of the event-loop read; the line once one
    // ended ("<none>" while none did).
    std::string read_async(const std::string &keys) {
        b.io.feed(keys);
        std::string line = "<none>";
        for (size_t i = 0; i < keys.size(); i++) {
            const char *got = editor_readline_async(&c.ctx, &b.ed, &new_line);
            if (got != nullptr)
                line = got;
        }
        return line;
    }
    std::string out() { return b.io.take(); }

    test::NoTerminal no_terminal;
    test::EditorBench b{80};
    test::Context c;
    int new_line = 1;
};

TEST_F(Options, TheRecordKeepsTheOptionsAcrossReadsUntilCleanup) {
    EXPECT_EQ(editor_get_options(&b.ed), EDITOR_OPT_ALL);
    EXPECT_EQ(read("a\x1b[Db\r"), "ba");
    EXPECT_EQ(read("c\x1b[Dd\r"), "dc");
    editor_cleanup_config(&b.ed);
    EXPECT_EQ(editor_get_options(&b.ed), 0u);
    EXPECT_EQ(read("e\x1b[D\r"), "e[D");  // off again: as without options
}

TEST(OptionsRecord, AnExistingHistoryIsTakenOverWithItsPosition) {
    test::NoTerminal no_terminal;
    test::EditorBench b;
    editor_history_create(&b.ed);
    editor_history_add_entry(&b.ed, "one");
    editor_history_add_entry(&b.ed, "two");
    b.ed.history_pos =
        static_cast<editor_history_entry_t *>(list_get_head(b.ed.history));
    ASSERT_EQ(editor_set_options(&b.ed, EDITOR_OPT_KEYS), 0);
    std::vector<std::string> walked;
    for (const editor_history_entry_t *e = editor_history_next(&b.ed, nullptr);
         e != nullptr; e = editor_history_next(&b.ed, e))
        walked.emplace_back(e->text);
    EXPECT_EQ(walked, (std::vector<std::string>{"one", "two"}));
    EXPECT_STREQ(b.ed.history_pos->text, "one");
    EXPECT_STREQ(b.ed.history->name, "parser cmd history");
}

TEST(OptionsRecord, WithoutMemoryTheOptionsStayOff) {
    test::NoTerminal no_terminal;
    test::EditorBench b;
    {
        alloc_fail::Plan plan(alloc_fail::Plan::kAll);
        EXPECT_EQ(editor_set_options(&b.ed, EDITOR_OPT_ALL), -1);
    }
    EXPECT_EQ(editor_get_options(&b.ed), 0u);
    EXPECT_EQ(b.ed.history, nullptr);
    EXPECT_EQ(editor_set_suspend_hook(&b.ed, nullptr, nullptr), -1);
    editor_window_changed(&b.ed);  // no record: nothing to note
}

TEST(OptionsRecord, TheHistoryWalkWithoutAHistoryIsEmpty) {
    editor_config_t ed{};
    EXPECT_EQ(editor_history_next(&ed, nullptr), nullptr);
}

// Each key sequence does exactly what its control key does.
struct SequenceCase {
    const char *name;
    const char *sequence;
    const char *control;
};

class Sequences : public testing::TestWithParam<SequenceCase> {};

// "show version" with the cursor three from the end and "show" in the
// history, then the key, a typed 'X' and Enter: the line and every byte
// written.
std::string run_keys(const std::string &key, bool async) {
    test::NoTerminal no_terminal;
    test::EditorBench b{80};
    test::Context c;
    c.ctx.tree = &fixture::kRouter;
    editor_history_create(&b.ed);
    editor_history_add_entry(&b.ed, "show");
    EXPECT_EQ(editor_set_options(&b.ed, EDITOR_OPT_KEYS), 0);
    std::string keys = "show version\x02\x02\x02" + key + "X\r";
    b.io.feed(keys);
    std::string line;
    if (async) {
        int new_line = 1;
        for (size_t i = 0; i < keys.size(); i++)
            if (const char *got =
                    editor_readline_async(&c.ctx, &b.ed, &new_line))
                line = got;
    } else {
        line = editor_readline(&c.ctx, &b.ed);
    }
    return line + "|" + b.io.take();
}

TEST_P(Sequences, ActAsTheirControlKeyInBothLoops) {
    for (bool async : {false, true}) {
        EXPECT_EQ(run_keys(GetParam().sequence, async),
                  run_keys(GetParam().control, async))
            << (async ? "event-loop read" : "synchronous read");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Sequences,
    testing::Values(SequenceCase{"CsiUp", "\x1b[A", "\x10"},
                    SequenceCase{"Ss3Up", "\x1bOA", "\x10"},
                    SequenceCase{"CsiDown", "\x1b[A\x1b[B", "\x10\x0e"},
                    SequenceCase{"Ss3Down", "\x1bOA\x1bOB", "\x10\x0e"},
                    SequenceCase{"CsiRight", "\x1b[C", "\x06"},
                    SequenceCase{"Ss3Right", "\x1bOC", "\x06"},
                    SequenceCase{"CsiLeft", "\x1b[D", "\x02"},
                    SequenceCase{"Ss3Left", "\x1bOD", "\x02"},
                    SequenceCase{"CsiHome", "\x1b[H", "\x01"},
                    SequenceCase{"Ss3Home", "\x1bOH", "\x01"},
                    SequenceCase{"VtHome", "\x1b[1~", "\x01"},
                    SequenceCase{"RxvtHome", "\x1b[7~", "\x01"},
                    SequenceCase{"CsiEnd", "\x1b[F", "\x05"},
                    SequenceCase{"Ss3End", "\x1bOF", "\x05"},
                    SequenceCase{"VtEnd", "\x1b[4~", "\x05"},
                    SequenceCase{"RxvtEnd", "\x1b[8~", "\x05"},
                    SequenceCase{"Delete", "\x1b[3~", "\x04"},
                    SequenceCase{"InsertIsIgnored", "\x1b[2~", ""},
                    SequenceCase{"AltBackspace", "\x1b\x7f", "\x17"},
                    // Word motions: to the start of "version", back again.
                    SequenceCase{"AltB",
                                 "\x1b"
                                 "b",
                                 "\x02\x02\x02\x02"},
                    SequenceCase{"ControlLeft", "\x1b[1;5D",
                                 "\x02\x02\x02\x02"},
                    // From a word's start, over the blank to "show".
                    SequenceCase{"AltBTwice",
                                 "\x1b"
                                 "b\x1b"
                                 "b",
                                 "\x02\x02\x02\x02\x02\x02\x02\x02\x02"},
                    SequenceCase{"AltF",
                                 "\x1b"
                                 "b\x1b"
                                 "f",
                                 "\x02\x02\x02\x02\x06\x06\x06\x06\x06\x06"
                                 "\x06"},
                    SequenceCase{"ControlRight", "\x1b[1;5D\x1b[1;5C",
                                 "\x02\x02\x02\x02\x06\x06\x06\x06\x06\x06"
                                 "\x06"}),
    [](const testing::TestParamInfo<SequenceCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(Options, UnknownAndMalformedSequencesAreSwallowedWithTheBell) {
    EXPECT_EQ(read("a\x1b[5~b\r"), "ab");  // Page Up: not a key here
    EXPECT_EQ(out(), "> a\ab");
    EXPECT_EQ(read("a\x1bxb\r"), "ab");                  // ESC and a letter
    EXPECT_EQ(read("a\x1b[1;2;3;4;5;6;7;8Cb\r"), "ab");  // too long
    EXPECT_EQ(read("a\x1b[1\x1b[Db\r"), "ba");  // broken off by a new one
    out();
    EXPECT_EQ(read("a\x1b[\r"), "a");  // broken off by Enter, which counts
    EXPECT_EQ(out(), "> a\a");
}

TEST_F(Options, ASequenceSplitAcrossEventLoopReadsStillDecodes) {
    EXPECT_EQ(read_async("ab\x1b"), "<none>");
    EXPECT_EQ(read_async("["), "<none>");
    editor_print_message(&b.ed, "between the bytes");
    EXPECT_EQ(read_async("DX\r"), "aXb");
}

TEST_F(Options, ControlCCancelsTheLineForAFreshPrompt) {
    EXPECT_EQ(read("show ver\x03sh\r"), "sh");
    EXPECT_EQ(out(), "> show ver^C\n> sh");
    EXPECT_EQ(read_async("int\x03"), "<none>");
    EXPECT_EQ(out(), "int^C\n> ");
    EXPECT_EQ(read_async("x\r"), "x");
    b.ed.line_max = 10;
    ASSERT_EQ(editor_set_options(&b.ed, EDITOR_OPT_ALL), 0);
    out();
    EXPECT_EQ(read("a\xe4\xb8\x03"
                   "b\r"),
              "b");                  // half a character
    EXPECT_EQ(out(), "> a^C\n> b");  // goes with the line
}

int suspends = 0;
int suspend_answer = 0;
int count_suspend(void *arg) {
    suspends += *static_cast<int *>(arg);
    return suspend_answer;
}

TEST_F(Options, ControlZGoesToTheSuspendHookOrIsIgnored) {
    EXPECT_EQ(read("ab\x1a"
                   "c\r"),
              "abc");
    int one = 1;
    ASSERT_EQ(editor_set_suspend_hook(&b.ed, count_suspend, &one), 0);
    suspends = 0;
    suspend_answer = 0;
    EXPECT_EQ(read("ab\x1a"
                   "c\r"),
              "abc");
    EXPECT_EQ(suspends, 1);
    suspend_answer = 1;  // the hook leaves a mode: the line is given up
    out();
    EXPECT_EQ(read("ab\x1a"
                   "c\r"),
              "c");
    EXPECT_EQ(out(), "> ab\n> c");
}

TEST(OptionsOff, ControlCAndControlZStayOrdinaryKeys) {
    test::NoTerminal no_terminal;
    test::EditorBench b;
    test::Context c;
    b.io.feed(
        "a\x03\x1a"
        "b\r");
    EXPECT_STREQ(editor_readline(&c.ctx, &b.ed), "ab");
}

TEST_F(Options, AMessageGoesAboveTheLineWithTheCursorKept) {
    b.start();
    read_async("show versoin\x02\x02\x02");
    b.flush();
    editor_print_message(&b.ed, "%SYS-5-NOTICE: link up");
    std::vector<std::string> rows = b.transcript();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "%SYS-5-NOTICE: link up");
    EXPECT_EQ(rows[1], "> show versoin");
    EXPECT_EQ(b.screen.cursor().col, 2 + 9);
    EXPECT_EQ(b.ed.cursor_col, 11);
    // Between reads the text alone is written.
    read_async("\r");
    out();
    editor_print_message(&b.ed, "alarm\n");
    EXPECT_EQ(out(), "alarm\n");
    editor_print_message(&b.ed, nullptr);  // no text: an empty line
    EXPECT_EQ(out(), "\n");
}

TEST_F(Options, ANewWindowSizeRedrawsTheRowWithTheCursorInView) {
    b.start();
    std::string typed(70, 'x');
    read_async(typed);
    editor_set_window_size(&b.ed, 24, 40);
    EXPECT_EQ(b.ed.screen_width, 40);
    EXPECT_EQ(b.ed.scroll_step, 10);
    EXPECT_GT(b.ed.window_start, 0);
    EXPECT_LE(b.ed.cursor_col, 35);
    EXPECT_GE(b.ed.cursor_col, b.ed.text_col);
    std::string written = out();
    EXPECT_NE(written.find("\r> ..."), std::string::npos) << written;
    editor_set_window_size(&b.ed, 0, 0);  // unknown: the defaults
    EXPECT_EQ(b.ed.screen_width, 80);
    EXPECT_EQ(b.ed.screen_height, 24);
}

TEST_F(Options, ASecretIsReadWithoutEchoAndKeptNowhere) {
    char secret[16];
    b.io.feed("pw\x7fz\r");
    EXPECT_EQ(editor_read_secret(&b.ed, "Password: ", secret, sizeof secret, 0),
              2);
    EXPECT_STREQ(secret, "pz");
    EXPECT_EQ(out(), "Password: \n");
    EXPECT_EQ(editor_history_next(&b.ed, nullptr), nullptr);
    b.io.feed(
        "ab\x7f"
        "c\x15"
        "de\r");
    EXPECT_EQ(editor_read_secret(&b.ed, nullptr, secret, sizeof secret, '*'),
              2);
    EXPECT_STREQ(secret, "de");
    EXPECT_EQ(out(), "**\b \b*\b \b\b \b**\n");
    editor_wipe(secret, sizeof secret);
    EXPECT_EQ(std::string(secret, sizeof secret), std::string(16, '\0'));
}

// A UTF-8 character is one mask, whatever its continuation bytes, and
// erased with one.
TEST_F(Options, AMaskedSecretShowsOneMaskACharacter) {
    char secret[16];
    b.io.feed("\xc3\xa9\xe2\x82\xac\x7f\r");  // e acute, euro, backspace
    EXPECT_EQ(editor_read_secret(&b.ed, nullptr, secret, sizeof secret, '*'),
              2);
    EXPECT_STREQ(secret, "\xc3\xa9");
    EXPECT_EQ(out(), "**\b \b\n");
    editor_wipe(secret, sizeof secret);
}

TEST_F(Options, ASecretReadEndsShortOnCancelFullBufferAndEndOfInput) {
    char secret[4];
    b.io.feed("abcdef\r");  // room for three
    EXPECT_EQ(editor_read_secret(&b.ed, nullptr, secret, sizeof secret, 0), 3);
    EXPECT_STREQ(secret, "abc");
    EXPECT_EQ(out(), "\a\a\a\n");
    b.io.feed("ab\x03");
    EXPECT_EQ(editor_read_secret(&b.ed, nullptr, secret, sizeof secret, 0), -1);
    EXPECT_EQ(std::string(secret, sizeof secret), std::string(4, '\0'));
    EXPECT_EQ(out(), "^C\n");
    b.io.feed("ab");
    EXPECT_EQ(editor_read_secret(&b.ed, nullptr, secret, sizeof secret, 0), -1);
    EXPECT_EQ(b.ed.eof, 1);
}

// Raw mode and the terminal's own control characters, on a real
// pseudo-terminal whose slave side is standard input.
class OptionsOnPty : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        struct winsize ws = {24, 80, 0, 0};
        ASSERT_EQ(ioctl(slave_, TIOCSWINSZ, &ws), 0);
        stdin_ = new test::StdinFrom(slave_);
    }
    void TearDown() override {
        delete stdin_;
        close(slave_);
        close(master_);
    }
    int master_ = -1, slave_ = -1;
    test::StdinFrom *stdin_ = nullptr;
};

TEST_F(OptionsOnPty, RawModeClearsIsigOnlyWithTheCancelOption) {
    editor_config_t ed{};
    editor_init_config(&ed);
    struct termios t;
    for (unsigned flags : {0u, EDITOR_OPT_KEYS, EDITOR_OPT_CANCEL}) {
        ASSERT_EQ(editor_set_options(&ed, flags), 0);
        editor_save_tty_state(&ed);
        editor_set_tty_raw(&ed);
        ASSERT_EQ(tcgetattr(slave_, &t), 0);
        EXPECT_EQ((t.c_lflag & ISIG) == 0, flags == EDITOR_OPT_CANCEL)
            << "options " << flags;
        editor_restore_tty_state(&ed);
        ASSERT_EQ(tcgetattr(slave_, &t), 0);
        EXPECT_NE(t.c_lflag & ISIG, 0u);
    }
    editor_cleanup_config(&ed);
}

// The idle hook plays the person at the terminal: it types the next key,
// and changes the window size at the marked point.
namespace typing {
int master = -1;
int slave = -1;
editor_config_t *editor = nullptr;
const char *keys = nullptr;
void next_key() {
    if (*keys == '\0')
        return;
    if (*keys == '#') {  // the window shrinks to 40 columns
        struct winsize ws = {24, 40, 0, 0};
        ioctl(slave, TIOCSWINSZ, &ws);
        editor_window_changed(editor);
        keys++;
    }
    ASSERT_EQ(write(master, keys++, 1), 1);
}
}  // namespace typing

TEST_F(OptionsOnPty, TypedKeysCancelResizeMoveAndInsertUtf8) {
    test::IoCapture io;
    parser_io.io_getchar = nullptr;  // read the terminal itself
    clearerr(stdin);
    editor_config_t ed;
    editor_init_config(&ed);
    std::vector<char> line(128);
    ed.line = line.data();
    ed.line_max = 127;
    ed.dot_mode = 0;
    ASSERT_EQ(editor_set_options(&ed, EDITOR_OPT_ALL), 0);
    typing::master = master_;
    typing::slave = slave_;
    typing::editor = &ed;
    // Control-C, a long line, a resize, an arrow key and a UTF-8 character.
    std::string keys = "abc\003" + std::string(60, 'y') + "#z\x1b[D\xc3\xa9\r";
    typing::keys = keys.c_str();
    ed.idle_hook = typing::next_key;
    test::Context c;
    EXPECT_STREQ(editor_readline(&c.ctx, &ed),
                 (std::string(60, 'y') + "\xc3\xa9z").c_str());
    EXPECT_EQ(ed.screen_width, 40);
    EXPECT_LE(ed.cursor_col, 35);
    std::string written = io.take();
    EXPECT_EQ(written.rfind("> abc^C\n> ", 0), 0u) << written;
    EXPECT_NE(written.find("\x1b[J\r> ..."), std::string::npos) << written;
    editor_cleanup_config(&ed);
}

}  // namespace
