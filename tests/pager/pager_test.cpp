// Paging: --More-- and each of its keys, the page length, and the I/O
// vector put back after a command.

#include <gtest/gtest.h>
#include <pty.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "pager/pager_support.h"

namespace {

using pagertest::Bench;
using pagertest::lines;

const std::string kMore = "--More--";
// The eight spaces overwrite the eight characters of --More--, and the second return leaves the
// cursor at the start of the row.
const std::string kErase = "\r        \r";

TEST(Pager, OutputThatFitsThePageDoesNotStop) {
    Bench bench(5);
    // The newline that ends the command's line and three lines fill a
    // page of five rows (one is kept for --More--).
    EXPECT_EQ(bench.run("lines 3"), "\n" + lines(1, 3));
    EXPECT_EQ(bench.status, PARSER_SUCCESS);
}

TEST(Pager, KeysAtMore) {
    struct Case {
        std::string keys;
        std::string expected;
    };
    // The end-of-line node's newline counts as the first row.
    const std::string first = "\n" + lines(1, 3);
    const Case cases[] = {
        {"  ",
         first + kMore + kErase + lines(4, 7) + kMore + kErase + lines(8, 10)},
        {"\r\r ", first + kMore + kErase + lines(4, 4) + kMore + kErase +
                      lines(5, 5) + kMore + kErase + lines(6, 9) + kMore +
                      kErase},
        {"q", first + kMore + kErase},
        {"\x03", first + kMore + kErase},
        {"x q", first + kMore + "\a" + kErase + lines(4, 7) + kMore + kErase},
        // 0 is no key yet (a hook's wait that timed out): no bell.
        {std::string("\0\0 q", 4),
         first + kMore + kErase + lines(4, 7) + kMore + kErase},
        {"", first + kMore + kErase},  // end of input ends the output
    };
    for (const Case &c : cases) {
        Bench bench(5);
        EXPECT_EQ(bench.run("lines 10", c.keys), c.expected)
            << "keys: " << c.keys;
        EXPECT_EQ(bench.status, PARSER_SUCCESS);
    }
}

bool same_attrs(const struct termios &a, const struct termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
           a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Inside raw mode a client keeps for its whole run (a session's), --More--
// leaves it in force: the terminal stays raw, and a read after it still
// keeps the state saved before raw mode, which the client's restore gives
// back.
TEST(Pager, MoreInsideRawModeLeavesItInForce) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        test::StdinFrom on_pty(slave);
        struct termios before, raw, now;
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        editor_config_t editor;
        editor_init_config(&editor);
        ASSERT_EQ(editor_save_tty_state(&editor), 0);
        ASSERT_EQ(editor_set_tty_raw(&editor), 0);
        ASSERT_EQ(tcgetattr(slave, &raw), 0);
        Bench bench(5);
        EXPECT_NE(bench.run("lines 10", "q").find(kMore), std::string::npos);
        ASSERT_EQ(tcgetattr(slave, &now), 0);
        EXPECT_TRUE(same_attrs(now, raw));
        char secret[8];
        bench.io.feed("x\r");
        EXPECT_EQ(
            editor_read_secret(&editor, nullptr, secret, sizeof secret, 0), 1);
        EXPECT_TRUE(same_attrs(editor.saved_tty, before));
        EXPECT_EQ(editor_restore_tty_state(&editor), 0);
        ASSERT_EQ(tcgetattr(slave, &now), 0);
        EXPECT_TRUE(same_attrs(now, before));
        editor_cleanup_config(&editor);
    }
    close(slave);
    close(master);
}

TEST(Pager, LengthZeroOrNoTerminalNeverStops) {
    Bench off(0);
    EXPECT_EQ(off.run("lines 30"), "\n" + lines(1, 30));
    // Length 5 would stop this output, so only the terminal flag set to 0 keeps it running.
    Bench pipe(5);
    parser_pager_set_terminal(pipe.pager, 0);
    EXPECT_EQ(pipe.run("lines 30"), "\n" + lines(1, 30));
}

TEST(Pager, DiscardLastsOneCommand) {
    Bench bench(5);
    bench.run("lines 10", "q");
    // The row count starts afresh as well: the newline and two lines fit in the four rows without
    // a prompt.
    EXPECT_EQ(bench.run("lines 2"), "\n" + lines(1, 2));
}

TEST(Pager, VectorIsPutBackAndCallsNest) {
    Bench bench(5);
    // The copy has to be taken before the first begin, which changes parser_io in place.
    parser_io_vector_t before = parser_io;
    parser_pager_begin(bench.pager);
    parser_pager_begin(bench.pager);
    parser_pager_end(bench.pager);
    // The inner end must leave the pager's functions installed; only the end matching the first
    // begin restores the old ones.
    EXPECT_NE(parser_io.io_putchar, before.io_putchar);
    parser_pager_end(bench.pager);
    EXPECT_EQ(parser_io.io_putchar, before.io_putchar);
    EXPECT_EQ(parser_io.io_vprintf, before.io_vprintf);
    parser_pager_end(bench.pager);  // unbalanced: nothing happens
    EXPECT_EQ(parser_io.io_putchar, before.io_putchar);
}

TEST(Pager, TakesOverTheVectorItIsGiven) {
    Bench bench(5);
    // Null members make the change easy to see: begin fills them in and end sets them back to
    // null. Nothing is printed meanwhile, and parser_io must stay untouched.
    parser_io_vector_t own = {nullptr, nullptr, nullptr};
    parser_io_vector_t before = parser_io;
    parser_pager_set_vector(bench.pager, &own);
    parser_pager_begin(bench.pager);
    EXPECT_NE(own.io_putchar, nullptr);
    EXPECT_EQ(parser_io.io_putchar, before.io_putchar);
    parser_pager_end(bench.pager);
    EXPECT_EQ(own.io_putchar, nullptr);
    parser_pager_set_vector(bench.pager, nullptr);  // parser_io again
    parser_pager_begin(bench.pager);
    EXPECT_NE(parser_io.io_putchar, before.io_putchar);
    parser_pager_end(bench.pager);
}

TEST(Pager, LongFormattedTextIsPagedWhole) {
    Bench bench(3);
    parser_pager_begin(bench.pager);
    std::string text(600, 'x');
    // One call prints three lines, and the prompt must fall inside it. The 600 characters count as
    // a single row, so the text and "b" fill the two rows available. With no key fed, the input
    // ends there and "c" is dropped.
    parser_printf("%s\n%s\n%s\n", text.c_str(), "b", "c");
    parser_pager_end(bench.pager);
    EXPECT_EQ(bench.io.take(), text + "\nb\n" + kMore + kErase);
}

TEST(Pager, ScreenLengthWithoutATerminalUsesTwentyFourRows) {
    if (isatty(0))
        GTEST_SKIP() << "standard input is a terminal here";
    Bench bench(PARSER_PAGER_SCREEN);
    // Of 24 rows one is kept for the prompt, and the command's newline takes another, which leaves
    // 22 lines.
    EXPECT_EQ(bench.run("lines 30", "q"), "\n" + lines(1, 22) + kMore + kErase);
}

TEST(Pager, CreatePagesOnlyATerminal) {
    parser_pager_t *pager = parser_pager_create();
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->length, PARSER_PAGER_SCREEN);
    // Both standard input and standard output must be terminals for the flag to be 1.
    EXPECT_EQ(pager->terminal, isatty(0) && isatty(1) ? 1 : 0);
    parser_pager_destroy(pager);
    parser_pager_destroy(nullptr);
}

}  // namespace
