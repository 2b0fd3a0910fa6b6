// Output under a storm of signals: a child process writes a long listing
// into a small pipe (so its writes block) while the parent, reading slowly,
// keeps sending it signals: continues (the library's handler of
// editor_catch_signals), real stops and continues, or a signal whose
// handler the client installed without SA_RESTART.  Every line arrives,
// once and in order, through each of the library's output paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "pager/pager_support.h"

namespace {

enum Path {
    kStdoutPrintf,   // parser_printf on standard output
    kStdoutPager,    // the pager and a filter, a character at a time
    kSessionPrintf,  // parser_printf on a session's terminal descriptor
    kSessionPager,   // the pager and a filter on that descriptor
};

enum Storm {
    kContinues,      // SIGCONT, caught by the library's handler
    kStops,          // SIGSTOP, then SIGCONT once the child has stopped
    kClientHandler,  // SIGUSR1, the client's handler without SA_RESTART
};

struct StormCase {
    const char *name;
    Path path;
    Storm storm;
};

void PrintTo(const StormCase &c, std::ostream *os) { *os << c.name; }

constexpr int kLines = 1000;  // the most `lines` prints

std::string listing(Path path) {
    std::string text;
    bool paged = path == kStdoutPager || path == kSessionPager;
    if (paged)
        text += "\n";  // the end-of-line node's newline
    for (int i = 1; i <= kLines; i++) {
        char line[128];
        if (paged)
            snprintf(line, sizeof line, "line %d\n", i);
        else
            snprintf(line, sizeof line, "line %04d of a listing %s\n", i,
                     std::string(56, '.').c_str());
        text += line;
    }
    return text;
}

void on_client_signal(int) {}

// The end of a pipe on which a handler tells that it ran.
int handled_fd = -1;
void on_client_signal_told(int) {
    char ran = '!';
    if (write(handled_fd, &ran, 1) != 1)
        _exit(3);
}

[[noreturn]] void write_listing(int fd, const StormCase &c) {
    parser_io_vector_set(nullptr);
    static editor_config_t ed;
    editor_init_config(&ed);
    editor_catch_signals(&ed);
    struct sigaction client = {};
    client.sa_handler = on_client_signal;  // sa_flags 0: no SA_RESTART
    sigaction(SIGUSR1, &client, nullptr);

    static char buffer[512];
    static parser_config_t context;
    parser_init_config(&context);
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    static const parser_mode_t mode = {"exec",  ">",     &pagertest::kTree,
                                       nullptr, nullptr, nullptr};
    static parser_session_t session;
    parser_session_init(&session, &context, nullptr, &mode);
    parser_pager_t *pager = parser_pager_create();
    parser_pager_set_length(pager, 0);
    if (c.path == kSessionPrintf || c.path == kSessionPager) {
        session.settings.tty_fd = fd;
        parser_session_set_pager(&session, pager);
        parser_session_activate(&session);
    } else {
        dup2(fd, 1);
    }
    if (c.path == kStdoutPager || c.path == kSessionPager) {
        std::string line = "lines " + std::to_string(kLines) + " | include e";
        parser_pager_parse_line(pager, line.c_str(), &context);
    } else {
        std::string text = listing(c.path);
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at) + 1;
            parser_printf("%s", text.substr(at, end - at).c_str());
            at = end;
        }
    }
    parser_session_activate(nullptr);
    parser_pager_destroy(pager);
    fflush(stdout);
    _exit(0);
}

// One round of the storm; a child that ended meanwhile is reaped here
// (its status kept), since a wait for its stop may see its end instead.
void signal_child(pid_t child, Storm storm, int *ended) {
    if (*ended >= 0)
        return;
    if (storm == kStops) {
        int status = 0;
        if (kill(child, SIGSTOP) != 0 ||
            waitpid(child, &status, WUNTRACED) != child)
            return;
        if (WIFSTOPPED(status))
            kill(child, SIGCONT);
        else
            *ended = status;
        return;
    }
    for (int i = 0; i < 8; i++)
        kill(child, storm == kContinues ? SIGCONT : SIGUSR1);
}

// A signal interrupts a write only while the write waits for room (a read
// while it waits for input): the child is left to run until it waits in
// that call (the pipe fills, as the parent reads nothing meanwhile), or is
// in no system call at all (it has ended), or for a bounded number of
// turns.
void wait_until_in(pid_t child, long call) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(child));
    for (int turn = 0; turn < 100000; turn++) {
        FILE *file = fopen(path, "r");
        if (file == nullptr)
            return;
        long number = 0;
        int got = fscanf(file, "%ld", &number);  // or "running"
        fclose(file);
        if (got == 1 && (number == call || number < 0))
            return;
        sched_yield();
    }
}

class OutputUnderSignals : public testing::TestWithParam<StormCase> {};

TEST_P(OutputUnderSignals, EveryLineArrives) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[1], F_SETPIPE_SZ, 4096);  // small: the writes block
    fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        write_listing(fds[1], GetParam());
    }
    close(fds[1]);
    std::string got;
    char chunk[256];
    ssize_t n = 0;
    int ended = -1;
    do {
        wait_until_in(child, SYS_write);
        signal_child(child, GetParam().storm, &ended);
        n = read(fds[0], chunk, sizeof chunk);
        if (n > 0)
            got.append(chunk, static_cast<size_t>(n));
    } while (n > 0 || (n < 0 && errno == EINTR));
    EXPECT_EQ(n, 0) << "the read ended with errno " << errno;
    close(fds[0]);
    int status = ended;
    if (status < 0) {
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string want = listing(GetParam().path);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the output differs from the listing";
}

// Standard output is the C library's stream: a client's handler without
// SA_RESTART makes it drop its buffer, which no retry brings back, so that
// storm is played only on the descriptors the library writes itself.
INSTANTIATE_TEST_SUITE_P(
    Storms, OutputUnderSignals,
    testing::Values(
        StormCase{"StdoutContinues", kStdoutPrintf, kContinues},
        StormCase{"StdoutStops", kStdoutPrintf, kStops},
        StormCase{"StdoutPagerContinues", kStdoutPager, kContinues},
        StormCase{"SessionContinues", kSessionPrintf, kContinues},
        StormCase{"SessionStops", kSessionPrintf, kStops},
        StormCase{"SessionClientHandler", kSessionPrintf, kClientHandler},
        StormCase{"SessionPagerContinues", kSessionPager, kContinues},
        StormCase{"SessionPagerClientHandler", kSessionPager, kClientHandler}),
    [](const testing::TestParamInfo<StormCase> &info) {
        return std::string(info.param.name);
    });

// A session's read of its terminal that a client's signal interrupts is
// no key yet (0), not the end of the session's input.
TEST(InputUnderSignals, AnInterruptedSessionReadIsNoKeyYet) {
    int fds[2], told[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(pipe(told), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[1]);
        close(told[0]);
        handled_fd = told[1];
        struct sigaction client = {};
        client.sa_handler = on_client_signal_told;  // no SA_RESTART
        sigaction(SIGUSR1, &client, nullptr);
        static parser_config_t context;
        parser_init_config(&context);
        static const parser_mode_t mode = {"exec",  ">",     &pagertest::kTree,
                                           nullptr, nullptr, nullptr};
        static parser_session_t session;
        parser_session_init(&session, &context, nullptr, &mode);
        session.settings.io = parser_io_vector_t{};
        session.settings.tty_fd = fds[0];
        parser_session_activate(&session);
        int interrupted = 0, c = 0;
        while ((c = parser_getchar()) == 0)
            interrupted++;
        _exit(c == 'x' && interrupted > 0 ? 0 : 1);
    }
    close(fds[0]);
    close(told[1]);
    wait_until_in(child, SYS_read);
    kill(child, SIGUSR1);
    // The key is written only once the handler has run, so the read it
    // interrupted cannot be the one that takes the key.
    char ran = 0;
    ASSERT_EQ(read(told[0], &ran, 1), 1);
    close(told[0]);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the read ended, or saw no signal";
}

}  // namespace
