// The editor when its output fails: it goes on editing through failed
// writes, and a closed output ends the read as the end of input does, the
// unfinished line dropped and the terminal (a real pseudo-terminal on
// descriptor 0) restored.
#include <errno.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "editor_support.h"
#include "grammar_fixture.h"

namespace {

// Keys served from a script, then end of input.
std::string keys;
size_t key_pos;
int scripted_get() {
    return key_pos < keys.size() ? static_cast<unsigned char>(keys[key_pos++])
                                 : -1;
}

// Output that fails: every other write with ENOSPC, or every write with
// EPIPE once `closed` is set; `written` keeps what got through.
bool closed;
int writes;
std::string written;
int flaky_put(int c) {
    if (closed || writes++ % 2 == 1) {
        errno = closed ? EPIPE : ENOSPC;
        return EOF;
    }
    written += static_cast<char>(c);
    return c & 0xff;
}
int flaky_vprint(const char *format, va_list args) {
    char text[256];
    int n = vsnprintf(text, sizeof text, format, args);
    for (int i = 0; i < n && i < static_cast<int>(sizeof text) - 1; i++)
        if (flaky_put(text[i]) == EOF)
            return -1;
    return n;
}

class FailingOutput : public testing::Test {
protected:
    FailingOutput() {
        keys.clear();
        key_pos = 0;
        closed = false;
        writes = 0;
        written.clear();
        parser_clear_output_error();
        parser_io_vector_t v = {scripted_get, flaky_put, flaky_vprint};
        parser_io_vector_set(&v);
        editor_init_config(&ed);
        ed.line = line;
        ed.line_max = sizeof line - 1;
        t.ctx.tree = &tree;
        fixture::actions().clear();
    }
    ~FailingOutput() override {
        editor_cleanup_config(&ed);
        parser_io_vector_set(nullptr);
        parser_clear_output_error();
    }
    // go <carriage return>
    parser_end_of_line_node_t eol = fixture::end_of_line("go");
    parser_keyword_node_t go = {
        {fixture::kKeyword, &eol.node, nullptr, "", 0}, "go", 0, 0, {0}, 0};
    parser_tree_t tree = {&go.node, fixture::kOps};
    test::NoTerminal no_terminal;
    test::Context t;
    editor_config_t ed{};
    char line[64] = {};
};

TEST_F(FailingOutput, TheLineStillEditsThroughFailedWrites) {
    keys = "gx\x02o\x06\x08\r";  // g x, back, o, forward, backspace
    EXPECT_EQ(editor_read_and_parse(&t.ctx, &ed), PARSER_SUCCESS);
    EXPECT_STREQ(ed.line, "go");
    EXPECT_EQ(ed.eof, 0);
    ASSERT_EQ(fixture::actions().size(), 1u);
    EXPECT_EQ(parser_output_error(), ENOSPC);
    // and the next line reads as well, the error still there until cleared
    keys += "go\r";
    EXPECT_EQ(editor_read_and_parse(&t.ctx, &ed), PARSER_SUCCESS);
    EXPECT_EQ(fixture::actions().size(), 2u);
    EXPECT_EQ(parser_clear_output_error(), ENOSPC);
}

TEST_F(FailingOutput, AClosedOutputEndsTheReadAndDropsTheLine) {
    closed = true;
    keys = "go\r";
    editor_read_and_parse(&t.ctx, &ed);
    EXPECT_EQ(ed.eof, 1);
    EXPECT_STREQ(ed.line, "");
    EXPECT_TRUE(fixture::actions().empty());  // "go" was never entered
    EXPECT_EQ(key_pos, 1u);  // the prompt's failed write: the first key ends it
    EXPECT_EQ(parser_output_error(), EPIPE);
}

TEST_F(FailingOutput, AClosedOutputEndsTheEventLoopReadToo) {
    closed = true;
    keys = "go\r";
    int new_line = 1;
    EXPECT_EQ(editor_read_and_parse_async(&t.ctx, &ed, &new_line), 0);
    EXPECT_NE(editor_read_and_parse_async(&t.ctx, &ed, &new_line), 0);
    EXPECT_EQ(ed.eof, 1);
    EXPECT_TRUE(fixture::actions().empty());
}

// On a real terminal: raw while reading, restored when the closed output
// ended the read.
TEST_F(FailingOutput, AClosedOutputRestoresTheTerminal) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        test::StdinFrom on_pty(slave);
        struct termios before;
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        ASSERT_NE(before.c_lflag & ICANON, 0u);
        closed = true;
        keys = "go\r";
        editor_readline(&t.ctx, &ed);
        struct termios after;
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_EQ(ed.eof, 1);
    }
    close(slave);
    close(master);
}

}  // namespace
