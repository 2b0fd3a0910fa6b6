// Signals on a real pseudo-terminal.  The editor runs in a job of its own
// (its own process group, in the foreground of the terminal's session, the
// way a shell starts it), reading a line with editor_catch_signals in
// force.  A signal that ends it leaves the terminal attributes as they
// were saved; a stop gives the terminal back in that state, and a
// continue brings raw mode back and redraws the row.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "editor_support.h"

namespace {

void flush_stdout() { fflush(stdout); }

// The job: one read on descriptor 0, then the line it read.  The
// asynchronous read gets the prompt and raw mode from its caller, as an
// event loop gives them.
[[noreturn]] void run_editor(int slave, bool async, unsigned options) {
    while (tcgetpgrp(slave) != getpgrp())
        usleep(1000);  // until the session has made this job foreground
    dup2(slave, 0);
    dup2(slave, 1);
    static char line[128];
    static editor_config_t ed;
    parser_config_t ctx;
    parser_init_config(&ctx);
    editor_init_config(&ed);
    ed.line = line;
    ed.line_max = sizeof line - 1;
    ed.idle_hook = flush_stdout;
    if (options != 0)
        editor_set_options(&ed, options);
    editor_save_tty_state(&ed);
    editor_catch_signals(&ed);
    if (async) {
        printf("%s", ed.prompt);
        editor_set_tty_raw(&ed);
        int new_line = 1;
        do
            fflush(stdout);
        while (editor_readline_async(&ctx, &ed, &new_line) == nullptr);
        editor_restore_tty_state(&ed);
    } else {
        editor_readline(&ctx, &ed);
    }
    printf("[read %s]\n", line);
    fflush(stdout);
    _exit(0);
}

// The session leader: starts the job in the foreground and reports its pid
// and then each change of its state (a wait status) on a pipe.
[[noreturn]] void run_session(int slave, int report, bool async,
                              unsigned options) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        run_editor(slave, async, options);
    }
    setpgid(job, job);
    tcsetpgrp(slave, job);
    if (write(report, &job, sizeof job) != sizeof job)
        _exit(1);
    int status;
    do {
        if (waitpid(job, &status, WUNTRACED | WCONTINUED) != job)
            _exit(1);
        if (write(report, &status, sizeof status) != sizeof status)
            _exit(1);
    } while (!WIFEXITED(status) && !WIFSIGNALED(status));
    _exit(0);
}

bool same_attrs(const struct termios &a, const struct termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
           a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool is_raw(const struct termios &t) {
    return (t.c_lflag & (ICANON | ECHO)) == 0 && (t.c_iflag & ICRNL) == 0;
}

class EditorJob : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        saved_ = attrs();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        session_ = fork();
        ASSERT_GE(session_, 0);
        if (session_ == 0) {
            close(fds[0]);
            close(master_);
            run_session(slave_, fds[1], async_read(), options());
        }
        close(fds[1]);
        report_ = fds[0];
        ASSERT_EQ(read(report_, &job_, sizeof job_), (ssize_t)sizeof job_);
        ASSERT_TRUE(shows("> ")) << screen_;
        ASSERT_TRUE(is_raw(attrs()));
    }
    void TearDown() override {
        if (job_ > 0)
            kill(job_, SIGKILL);
        if (session_ > 0)
            waitpid(session_, nullptr, 0);
        close(report_);
        close(master_);
        close(slave_);
    }
    virtual bool async_read() const { return false; }
    virtual unsigned options() const { return 0; }
    struct termios attrs() {
        struct termios t;
        EXPECT_EQ(tcgetattr(slave_, &t), 0);
        return t;
    }
    // Reads the job's output until it holds text after the mark.
    bool shows(const std::string &text) {
        for (int i = 0; i < 600; i++) {
            if (screen_.find(text, mark_) != std::string::npos)
                return true;
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[256];
                ssize_t n = read(master_, buf, sizeof buf);
                if (n > 0)
                    screen_.append(buf, static_cast<size_t>(n));
            }
        }
        return false;
    }
    void type(const std::string &keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()),
                  (ssize_t)keys.size());
    }
    int next_status() {
        int status = 0;
        EXPECT_EQ(read(report_, &status, sizeof status),
                  (ssize_t)sizeof status);
        return status;
    }

    int master_ = -1, slave_ = -1, report_ = -1;
    pid_t session_ = -1, job_ = -1;
    struct termios saved_;
    std::string screen_;
    size_t mark_ = 0;
};

class EndingSignal : public EditorJob,
                     public testing::WithParamInterface<int> {};

TEST_P(EndingSignal, EndsTheJobWithTheTerminalAsSaved) {
    int number = GetParam();
    kill(job_, number);
    int status = next_status();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), number);
    job_ = -1;
    EXPECT_TRUE(same_attrs(attrs(), saved_));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         testing::Values(SIGHUP, SIGTERM, SIGQUIT, SIGPIPE,
                                         SIGINT),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// SIGTSTP is the job's own stop (the terminal goes back as saved);
// SIGSTOP cannot be caught, so the test plays the shell that takes the
// terminal back in its saved state while the job is stopped.  The
// synchronous read redraws at once; the asynchronous one before the next
// key, which the test then types.
struct StopCase {
    int signal;
    bool async;
    unsigned options;  // EDITOR_OPT_CANCEL: raw mode without ISIG
};

// Printed by its fields, not as raw bytes with their padding.
void PrintTo(const StopCase &c, std::ostream *os) {
    *os << "signal " << c.signal << (c.async ? ", event loop" : "")
        << ", options " << c.options;
}

class StopAndContinue : public EditorJob,
                        public testing::WithParamInterface<StopCase> {
protected:
    bool async_read() const override { return GetParam().async; }
    unsigned options() const override { return GetParam().options; }
};

TEST_P(StopAndContinue, RestoresWhileStoppedThenRawModeAndTheRowReturn) {
    int number = GetParam().signal;
    type("show");
    ASSERT_TRUE(shows("> show"));
    kill(job_, number);
    ASSERT_TRUE(WIFSTOPPED(next_status()));
    if (number == SIGSTOP) {
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &saved_), 0);
    }
    EXPECT_TRUE(same_attrs(attrs(), saved_));

    mark_ = screen_.size();
    kill(job_, SIGCONT);
    ASSERT_TRUE(WIFCONTINUED(next_status()));
    if (GetParam().async)
        type(" ");
    EXPECT_TRUE(shows("\r> show")) << screen_.substr(mark_);
    EXPECT_TRUE(is_raw(attrs()));
    if (GetParam().options != 0) {
        EXPECT_EQ(attrs().c_lflag & ISIG, 0u) << "the read's own raw mode";
    }
    type(GetParam().async ? "version\r" : " version\r");
    EXPECT_TRUE(shows("[read show version]"));
    int status = next_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    job_ = -1;
    EXPECT_TRUE(same_attrs(attrs(), saved_));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopAndContinue,
    testing::Values(StopCase{SIGTSTP, false, 0}, StopCase{SIGSTOP, false, 0},
                    StopCase{SIGTSTP, true, 0},
                    StopCase{SIGTSTP, false, EDITOR_OPT_CANCEL}),
    [](const testing::TestParamInfo<StopCase> &info) {
        return std::string(sigabbrev_np(info.param.signal)) +
               (info.param.async ? "Async" : "") +
               (info.param.options != 0 ? "WithoutIsig" : "");
    });

// A signal that comes after editor_catch_signals but before any save has
// nothing to give back: the terminal stays exactly as it is (an unfilled
// copy applied would hang the line up).
TEST(EndingSignalBeforeSave, LeavesTheTerminalAsItIs) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(slave, 0);
        static editor_config_t ed;
        editor_init_config(&ed);
        editor_catch_signals(&ed);
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    struct termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_attrs(after, before));
    close(slave);
    close(master);
}

// The restore a client's own handler calls: the saved attributes on a
// terminal, nothing without one, errno kept either way.
TEST(RestoreFromSignal, AppliesTheSavedAttributesAndKeepsErrno) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        test::StdinFrom on_pty(slave);
        editor_config_t ed{};
        ASSERT_EQ(editor_save_tty_state(&ed), 0);
        ASSERT_EQ(editor_set_tty_raw(&ed), 0);
        struct termios now;
        ASSERT_EQ(tcgetattr(slave, &now), 0);
        ASSERT_TRUE(is_raw(now));
        errno = ENOSPC;
        EXPECT_EQ(editor_restore_tty_from_signal(&ed), 0);
        EXPECT_EQ(errno, ENOSPC);
        ASSERT_EQ(tcgetattr(slave, &now), 0);
        EXPECT_TRUE(same_attrs(now, ed.saved_tty));
        EXPECT_FALSE(is_raw(now));
    }
    {
        test::NoTerminal no_terminal;
        editor_config_t ed{};
        errno = ENOSPC;
        EXPECT_EQ(editor_restore_tty_from_signal(&ed), 0);
        EXPECT_EQ(errno, ENOSPC);
    }
    close(slave);
    close(master);
}

// Without descriptors left for the wake pipe the handlers are still set,
// and the call says it failed.  In a process of its own: the pipe is made
// once per process.
TEST(CatchSignalsDeathTest, WithoutAWakePipeSaysItFailed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct rlimit few;
            few.rlim_cur = few.rlim_max = 64;
            setrlimit(RLIMIT_NOFILE, &few);
            while (dup(2) >= 0) {
            }
            static editor_config_t ed;
            editor_init_config(&ed);
            int rc = editor_catch_signals(&ed);
            struct sigaction now = {};
            sigaction(SIGTERM, nullptr, &now);
            _exit(rc == -1 && now.sa_handler != SIG_DFL ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A signal the process ignores stays ignored; the others get handlers.
TEST(CatchSignals, LeavesIgnoredSignalsIgnored) {
    struct sigaction ignore = {}, old_hup = {}, old_term = {}, now = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &old_hup), 0);
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &old_term), 0);
    const int others[] = {SIGPIPE, SIGQUIT, SIGINT, SIGTSTP, SIGCONT};
    struct sigaction old_others[5];
    for (int i = 0; i < 5; i++)
        sigaction(others[i], nullptr, &old_others[i]);
    editor_config_t ed{};
    EXPECT_EQ(editor_catch_signals(&ed), 0);
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_IGN);
    EXPECT_NE(now.sa_handler, SIG_DFL);
    sigaction(SIGHUP, &old_hup, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    for (int i = 0; i < 5; i++)
        sigaction(others[i], &old_others[i], nullptr);
}

}  // namespace
