// Settings, the I/O vector and parser_error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support.h"

namespace {

// Output that reaches the process's standard output, with no hook set.
std::string stdout_of(void (*body)()) {
    // Hooks left installed would take the body's output away from the capture.
    parser_io_vector_set(nullptr);
    // Text already waiting in stdio's buffer must leave before the capture starts, or it would
    // count as the body's. The second flush pushes the body's own buffered text out before the
    // capture is read.
    fflush(stdout);
    testing::internal::CaptureStdout();
    body();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(IoVector, WithoutHooksEverythingGoesToStandardOutputInOrder) {
    // stdout_of takes a plain function pointer, so the lambda cannot capture anything; results
    // leave it through the output or through globals.
    std::string out = stdout_of([] {
        parser_printf("%s-%d", "a", 1);
        parser_putchar('!');
        parser_printf("%c", 'z');
    });
    EXPECT_EQ(out, "a-1!z");
}

TEST(IoVector, WithoutAHookGetcharReadsStandardInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int saved = dup(0);
    ASSERT_EQ(write(fds[1], "hi", 2), 2);
    // With the write end closed, the third parser_getchar meets end of file instead of blocking.
    close(fds[1]);
    dup2(fds[0], 0);
    close(fds[0]);
    // stdin's end-of-file flag is sticky. It is cleared here in case an earlier read set it, and
    // again at the end because this test runs into EOF.
    clearerr(stdin);
    parser_io_vector_set(nullptr);
    EXPECT_EQ(parser_getchar(), 'h');
    EXPECT_EQ(parser_getchar(), 'i');
    EXPECT_EQ(parser_getchar(), EOF);
    dup2(saved, 0);
    close(saved);
    clearerr(stdin);
}

// A session whose descriptor is 0 reads it a byte at a time, as any other
// descriptor, not through stdin's buffer: what follows the byte is still
// there for the client's own read.
TEST(IoVector, ASessionOnDescriptorZeroTakesOneByteOfIt) {
    parser_keyword_node_t kw = {
        {9, nullptr, nullptr, "", 0}, "x", 0, 0, {0}, 0};
    // The keyword's type is 9, so the table needs at least ten rows. They can stay empty because
    // nothing is parsed here.
    const parser_node_ops_t ops[10] = {};
    parser_tree_t tree = {&kw.node, ops};
    parser_mode_t mode = {"exec", "#", &tree, nullptr, nullptr};
    test::Context t;
    parser_session_t s{};
    ASSERT_EQ(parser_session_init(&s, &t.ctx, nullptr, &mode), 0);
    // Both fields are set after init, so whatever init stored there does not count: no hooks, and
    // descriptor 0 for the session.
    s.settings.io = {};
    s.settings.tty_fd = 0;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    close(fds[1]);
    {
        test::StdinFrom from_pipe(fds[0]);
        parser_session_activate(&s);
        EXPECT_EQ(parser_getchar(), 'a');
        parser_session_activate(nullptr);
        char rest = 0;
        // This read bypasses stdin's buffer. Had parser_getchar filled that buffer, both bytes
        // would be gone from the pipe and read would return 0.
        EXPECT_EQ(read(0, &rest, 1), 1);
        EXPECT_EQ(rest, 'b');
    }
    close(fds[0]);
    clearerr(stdin);
}

TEST(IoVector, HooksAreCopiedAndReceiveEverything) {
    test::IoCapture io;  // installed from a record that is gone by now
    io.feed("q");
    EXPECT_EQ(parser_getchar(), 'q');
    // Only "q" was fed, so the second read finds nothing and answers -1.
    EXPECT_EQ(parser_getchar(), -1);
    parser_printf("%d:%s", 42, "x");
    parser_putchar('\n');
    EXPECT_EQ(io.take(), "42:x\n");
}

int seen_char = 0;
int put_only(int c) {
    seen_char = c;
    return c;
}

TEST(IoVector, EachHookFallsBackOnItsOwn) {
    std::string out = stdout_of([] {
        parser_io_vector_t v = {nullptr, &put_only, nullptr};
        parser_io_vector_set(&v);
        // The return value and seen_char show that the hook ran; the missing 'x' in the captured
        // text shows that the character did not go to standard output as well.
        EXPECT_EQ(parser_putchar('x'), 'x');
        parser_printf("formatted");
        parser_io_vector_set(nullptr);
    });
    EXPECT_EQ(seen_char, 'x');
    EXPECT_EQ(out, "formatted");
}

TEST(IoVector, NullVectorReturnsOutputToStandardOutput) {
    std::string out = stdout_of([] {
        parser_io_vector_t v = {nullptr, &put_only, nullptr};
        parser_io_vector_set(&v);
        parser_io_vector_set(nullptr);
        parser_putchar('y');
    });
    EXPECT_EQ(out, "y");
    EXPECT_EQ(parser_io.io_putchar, nullptr);
}

TEST(Settings, InitResetsOnlyTraceLevelAndFipsFlag) {
    test::IoCapture io;
    // All three settings start non-zero, so that a reset can be told from a value left alone.
    parser_log_console_cmds(1);
    parser_set_fips_flag(7);
    parser_debug_level = 9;
    EXPECT_EQ(parser_init(), 0);
    EXPECT_EQ(parser_debug_level, 0);
    EXPECT_EQ(parser_get_fips_flag(), 0);
    EXPECT_EQ(parser_log_cmds, 1);
    EXPECT_NE(parser_io.io_putchar, nullptr);
    // parser_init keeps this setting, so it has to be put back by hand for the tests that follow.
    parser_log_console_cmds(0);
}

TEST(Settings, DebugActionTakesLowBitsOfTheFirstEntry) {
    parser_results_t results{};
    results.entries[0].value.u64 = 5;
    parser_debug(nullptr, &results, nullptr);
    EXPECT_EQ(parser_debug_level, 5);
    // 2^32 + 3 is 4294967299; its low 32 bits are 3, and the upper half is dropped.
    results.entries[0].value.u64 = (uint64_t{1} << 32) + 3;
    parser_debug(nullptr, &results, nullptr);
    EXPECT_EQ(parser_debug_level, 3);
    // Puts the trace level back to 0 for later tests.
    parser_init();
}

TEST(Settings, BuildStampNamesTheRelease) {
    EXPECT_STRNE(parser_build_stamp.release, "");
    EXPECT_STRNE(parser_build_stamp.build, "");
}

// parser_error: the hook's once-per-parse chance, then message + newline.
int hook_calls = 0;
bool hook_sets_done = true;
// Prints through parser_printf, so its text lands in the same capture as the message and the order
// of the two can be checked.
void counting_hook(parser_config_t *ctx) {
    hook_calls++;
    parser_printf("[hook]");
    if (hook_sets_done)
        ctx->error_hook_done = 1;
}

TEST(ErrorReporting, MessageGetsANewline) {
    test::IoCapture io;
    test::Context t;
    parser_error(&t.ctx, "Malformed IP mask.");
    EXPECT_EQ(io.take(), "Malformed IP mask.\n");
    // The newline is added even when the message already ends in one, hence two in the expected
    // text.
    parser_error(&t.ctx, "Valid numbers are from %llu to %llu.\n", 1ULL, 10ULL);
    EXPECT_EQ(io.take(), "Valid numbers are from 1 to 10.\n\n");
}

TEST(ErrorReporting, HookRunsOnceWhenItMarksItselfDone) {
    test::IoCapture io;
    test::Context t;
    t.ctx.error_hook = counting_hook;
    t.ctx.error_hook_done = 0;
    // The counter and the switch are globals shared by the hook tests, so each test sets both
    // before its first error.
    hook_calls = 0;
    hook_sets_done = true;
    parser_error(&t.ctx, "first");
    parser_error(&t.ctx, "second");
    EXPECT_EQ(io.take(), "[hook]first\nsecond\n");
    EXPECT_EQ(hook_calls, 1);
}

TEST(ErrorReporting, HookThatStaysUndoneRunsBeforeEveryMessage) {
    test::IoCapture io;
    test::Context t;
    t.ctx.error_hook = counting_hook;
    t.ctx.error_hook_done = 0;
    hook_calls = 0;
    hook_sets_done = false;
    parser_error(&t.ctx, "a");
    parser_error(&t.ctx, "b");
    EXPECT_EQ(io.take(), "[hook]a\n[hook]b\n");
    EXPECT_EQ(hook_calls, 2);
}

TEST(ErrorReporting, WithHooksNothingReachesStandardOutput) {
    std::string out = stdout_of([] {
        // The capture is created inside the body because stdout_of removes the hooks before it
        // calls it.
        test::IoCapture io;
        test::Context t;
        parser_error(&t.ctx, "%s", "quiet");
        EXPECT_EQ(io.take(), "quiet\n");
    });
    EXPECT_EQ(out, "");
}

}  // namespace
