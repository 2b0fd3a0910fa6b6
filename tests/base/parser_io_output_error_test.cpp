// The sticky output error: every failed write is noted, the first failure's
// errno is kept until the client reads and clears it, on hooks and on real
// descriptors that fail (a full device, a pipe no one reads).
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support.h"

namespace {

// Hooks over one descriptor; a failing write answers EOF with errno as
// write(2) left it.
int out_fd = -1;
int fd_put(int c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return write(out_fd, &byte, 1) == 1 ? byte : EOF;
}
int fd_vprint(const char *format, va_list args) {
    return vdprintf(out_fd, format, args);
}

// Hooks that fail the way the test says.
int fail_errno = 0;  // errno a failing hook leaves (0: none)
int fail_put(int) {
    errno = fail_errno;
    return EOF;
}
int fail_vprint(const char *, va_list) {
    errno = fail_errno;
    return -1;
}
int good_put(int c) { return c & 0xff; }
int good_vprint(const char *format, va_list args) {
    char text[128];
    return vsnprintf(text, sizeof text, format, args);
}

class OutputError : public testing::Test {
protected:
    OutputError() { parser_clear_output_error(); }
    ~OutputError() override {
        parser_io_vector_set(nullptr);
        parser_clear_output_error();
    }
    void use(int (*put)(int), int (*print)(const char *, va_list)) {
        parser_io_vector_t v = {nullptr, put, print};
        parser_io_vector_set(&v);
    }
};

TEST_F(OutputError, NoneUntilAWriteFails) {
    use(good_put, good_vprint);
    parser_printf("%s", "fine");
    parser_putchar('x');
    EXPECT_EQ(parser_output_error(), 0);
    EXPECT_EQ(parser_clear_output_error(), 0);
}

TEST_F(OutputError, EachWayOfWritingNotesItsFailure) {
    struct Case {
        const char *name;
        int (*put)(int);
        int (*print)(const char *, va_list);
        int hook_errno;
        int expected;
        void (*write)();
    };
    const Case kCases[] = {
        {"putchar with errno", fail_put, good_vprint, ENOSPC, ENOSPC,
         [] { parser_putchar('x'); }},
        {"putchar without errno", fail_put, good_vprint, 0, EIO,
         [] { parser_putchar('x'); }},
        {"printf", good_put, fail_vprint, EPIPE, EPIPE,
         [] { parser_printf("%d", 1); }},
        {"parser_error's text", good_put, fail_vprint, ENOSPC, ENOSPC,
         [] {
             test::Context t;
             parser_error(&t.ctx, "%s", "message");
         }},
        {"parser_error's newline", fail_put, good_vprint, EBADF, EBADF,
         [] {
             test::Context t;
             parser_error(&t.ctx, "%s", "message");
         }},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        use(c.put, c.print);
        fail_errno = c.hook_errno;
        c.write();
        EXPECT_EQ(parser_output_error(), c.expected);
        EXPECT_EQ(parser_clear_output_error(), c.expected);
        EXPECT_EQ(parser_output_error(), 0);
    }
}

TEST_F(OutputError, TheFirstFailureStaysUntilCleared) {
    use(fail_put, good_vprint);
    fail_errno = ENOSPC;
    parser_putchar('a');
    fail_errno = EPIPE;
    parser_putchar('b');
    use(good_put, good_vprint);
    parser_putchar('c');  // a later success clears nothing
    EXPECT_EQ(parser_output_error(), ENOSPC);
    EXPECT_EQ(parser_clear_output_error(), ENOSPC);
    use(fail_put, good_vprint);
    parser_putchar('d');
    EXPECT_EQ(parser_output_error(), EPIPE);
}

TEST_F(OutputError, ASuccessfulWriteLeavesErrnoAlone) {
    use(good_put, good_vprint);
    errno = ERANGE;
    parser_printf("%s", "ok");
    parser_putchar('k');
    EXPECT_EQ(errno, ERANGE);
}

// Real descriptors: a full device and a pipe whose reader went away.
TEST_F(OutputError, RealDescriptorsThatFail) {
    struct sigaction ignore = {}, saved = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &saved), 0);
    out_fd = open("/dev/full", O_WRONLY);
    if (out_fd < 0)
        GTEST_SKIP() << "no /dev/full on this machine";
    use(fd_put, fd_vprint);
    EXPECT_LT(parser_printf("%s", "lost"), 0);
    EXPECT_EQ(parser_clear_output_error(), ENOSPC);
    close(out_fd);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    out_fd = fds[1];
    EXPECT_EQ(parser_putchar('x'), EOF);
    EXPECT_EQ(parser_output_error(), EPIPE);
    close(fds[1]);
    out_fd = -1;
    sigaction(SIGPIPE, &saved, nullptr);
}

// A session's own descriptor (no hooks): its output waits in the queue
// (the calls give their counts), and the flush that writes it succeeds and
// notes nothing, or fails with -1 and notes its errno.
TEST_F(OutputError, ASessionsDescriptorAnswersAsItsWrites) {
    parser_keyword_node_t kw = {
        {9, nullptr, nullptr, "", 0}, "x", 0, 0, {0}, 0};
    const parser_node_ops_t ops[10] = {};
    parser_tree_t tree = {&kw.node, ops};
    parser_mode_t mode = {"exec", "#", &tree, nullptr, nullptr};
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int full = open("/dev/full", O_WRONLY);
    struct Case {
        int fd;
        int flushed, error;
    };
    const Case kCases[] = {{fds[1], 0, 0}, {full, -1, ENOSPC}};
    for (const Case &c : kCases) {
        if (c.fd < 0)
            continue;  // no /dev/full on this machine
        SCOPED_TRACE(c.error);
        test::Context t;
        parser_session_t s{};
        ASSERT_EQ(parser_session_init(&s, &t.ctx, nullptr, &mode), 0);
        s.settings.io = {};
        s.settings.tty_fd = c.fd;
        parser_session_activate(&s);
        EXPECT_EQ(parser_printf("%s", "fine"), 4);
        EXPECT_EQ(parser_putchar('x'), 'x');
        EXPECT_EQ(parser_session_flush(&s), c.flushed);
        EXPECT_EQ(parser_output_error(), c.error);
        parser_session_activate(nullptr);
        parser_session_cleanup(&s);
    }
    char got[8] = {};
    EXPECT_EQ(read(fds[0], got, sizeof got), 5);
    EXPECT_STREQ(got, "finex");
    close(fds[0]);
    close(fds[1]);
    if (full >= 0)
        close(full);
}

// Each session keeps its own error: one user's closed connection says
// nothing about another's, nor about the process's output.
TEST_F(OutputError, EachSessionKeepsItsOwn) {
    parser_keyword_node_t kw = {
        {9, nullptr, nullptr, "", 0}, "x", 0, 0, {0}, 0};
    const parser_node_ops_t ops[10] = {};
    parser_tree_t tree = {&kw.node, ops};
    parser_mode_t mode = {"exec", "#", &tree, nullptr, nullptr};
    test::Context ca, cb;
    parser_session_t a{}, b{};
    ASSERT_EQ(parser_session_init(&a, &ca.ctx, nullptr, &mode), 0);
    ASSERT_EQ(parser_session_init(&b, &cb.ctx, nullptr, &mode), 0);
    a.settings.io = {nullptr, fail_put, good_vprint};
    b.settings.io = {nullptr, good_put, good_vprint};
    fail_errno = EPIPE;
    parser_session_activate(&a);
    parser_putchar('x');
    EXPECT_EQ(parser_output_error(), EPIPE);
    parser_session_activate(&b);
    parser_putchar('y');
    EXPECT_EQ(parser_output_error(), 0);
    parser_session_activate(nullptr);
    EXPECT_EQ(parser_output_error(), 0);  // the process's output is fine
    EXPECT_EQ(a.settings.output_error, EPIPE);
    parser_session_activate(&a);
    EXPECT_EQ(parser_clear_output_error(), EPIPE);
    parser_session_activate(nullptr);
    EXPECT_EQ(a.settings.output_error, 0);
}

}  // namespace
