// Many sessions in one process: eight threads, each with its own session,
// grammar, hooks and terminal, toggling its trace level (through the
// "debug parser" action) and its logging switch while it parses.  Run
// under ThreadSanitizer by the tsan stage; everywhere it checks that no
// output crosses sessions and the process-wide settings stay untouched.
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cliparse.h"
#include "session/session_private.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 200;

enum { kEol = 2, kUnsigned = 5, kKeyword = PARSER_NODE_KEYWORD, kRows };

const parser_node_ops_t kOps[kRows] = {{},
                                       {},
                                       PARSER_NODE_OPS(end_of_line),
                                       {},
                                       {},
                                       PARSER_NODE_OPS(unsigned_number),
                                       {},
                                       {},
                                       {},
                                       PARSER_NODE_OPS(keyword)};

// One thread's everything: its grammar ("<name>" and "debug parser N"),
// its session, and what its hooks received.
struct Worker {
    explicit Worker(int n) : name("thread" + std::to_string(n)) {
        parser_init_config(&context);
        context.buffer = buffer;
        context.buffer_size = sizeof buffer;
        context.level = 0;
        editor_init_config(&editor);
        editor.line = line;
        editor.line_max = sizeof line - 1;
        editor.dot_mode = 0;
        eol_name = {{kEol, nullptr, nullptr, "", 0}, say_name, this};
        eol_debug = {{kEol, nullptr, nullptr, "", 0}, parser_debug, nullptr};
        level = {{kUnsigned, &eol_debug.node, nullptr, "Level", 0}, 9, 0};
        kw_parser = {{kKeyword, &level.node, nullptr, "Parser", 0},
                     "parser",
                     0,
                     0,
                     {0},
                     0};
        kw_debug = {{kKeyword, &kw_parser.node, nullptr, "Debug", 0},
                    "debug",
                    0,
                    0,
                    {0},
                    0};
        kw_name = {{kKeyword, &eol_name.node, &kw_debug.node, "Name", 0},
                   name.c_str(),
                   0,
                   0,
                   {0},
                   0};
        tree = {&kw_name.node, kOps};
        mode = {"exec", "> ", &tree, nullptr, nullptr, nullptr};
        parser_session_init(&session, &context, &editor, &mode);
        session.user = this;
        session.settings.io = {get, put, vprint};
        session.settings.log_cmds = 0;
    }
    ~Worker() { editor_cleanup_config(&editor); }

    static Worker *current() {
        return static_cast<Worker *>(parser_session_current()->user);
    }
    static int get() {
        Worker *w = current();
        if (w->input_pos >= w->input.size())
            return -1;
        return static_cast<unsigned char>(w->input[w->input_pos++]);
    }
    static int put(int c) {
        current()->output += static_cast<char>(c);
        return c & 0xff;
    }
    static int vprint(const char *format, va_list args) {
        char text[512];
        int n = vsnprintf(text, sizeof text, format, args);
        current()->output += text;
        return n;
    }
    static void say_name(parser_config_t *, parser_results_t *, void *arg) {
        parser_printf("I am %s\n", static_cast<Worker *>(arg)->name.c_str());
    }

    // Each round: trace on or off, logging on or off, then its command.
    void run() {
        for (int round = 0; round < kRounds; round++) {
            bool trace = round % 2 == 0;
            session.settings.log_cmds = round % 3 == 0;
            input = std::string("debug parser ") + (trace ? "4" : "0") + "\r" +
                    name + "\r";
            input_pos = 0;
            parser_session_read_and_parse(&session);
            parser_session_read_and_parse(&session);
        }
    }

    std::string name;
    char buffer[128];
    char line[100];
    parser_config_t context;
    editor_config_t editor;
    parser_end_of_line_node_t eol_name, eol_debug;
    parser_unsigned_number_node_t level;
    parser_keyword_node_t kw_parser, kw_debug, kw_name;
    parser_tree_t tree;
    parser_mode_t mode;
    parser_session_t session;
    std::string input;
    size_t input_pos = 0;
    std::string output;
};

// The test's own logger: a datagram socket in a directory of the test's,
// so the logging rounds never reach the machine's system log.
class TestLogger {
public:
    TestLogger() {
        char dir_template[] = "/tmp/cliparse-threads-XXXXXX";
        if (mkdtemp(dir_template) == nullptr)
            return;
        dir_ = dir_template;
        path_ = dir_ + "/log";
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
        if (fd_ < 0 ||
            bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            return;
        base_log_set_socket_path(path_.c_str());
        parser_log_nonblocking(1, "session-threads", 0, LOG_USER);
        ready_ = true;
    }
    ~TestLogger() {
        parser_log_nonblocking(0, nullptr, 0, 0);
        base_log_set_socket_path(nullptr);
        if (fd_ >= 0)
            close(fd_);
        if (!path_.empty())
            unlink(path_.c_str());
        if (!dir_.empty())
            rmdir(dir_.c_str());
    }
    bool ready() const { return ready_; }
    // Appends every record waiting on the socket.
    void drain(std::string *records) const {
        char record[1024];
        ssize_t n;
        while ((n = recv(fd_, record, sizeof record, 0)) > 0)
            records->append(record, static_cast<size_t>(n)).push_back('\n');
    }

private:
    std::string dir_, path_;
    int fd_ = -1;
    bool ready_ = false;
};

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + 1))
        n++;
    return n;
}

TEST(SessionThreads, EightSessionsTraceAndLogOnlyForThemselves) {
    TestLogger logger;
    ASSERT_TRUE(logger.ready()) << "no datagram socket for the test's logger";
    uint64_t drops_before = parser_log_drops();
    std::vector<std::unique_ptr<Worker>> workers;
    for (int n = 0; n < kThreads; n++)
        workers.push_back(std::make_unique<Worker>(n));
    std::vector<std::thread> threads;
    for (auto &worker : workers)
        threads.emplace_back([&worker] { worker->run(); });
    for (std::thread &thread : threads)
        thread.join();
    // Every line of a round with logging on was logged once (or, when the
    // socket's queue was full, dropped and counted); no other line was.
    std::string records;
    logger.drain(&records);
    size_t logged_rounds = (kRounds + 2) / 3;
    EXPECT_EQ(
        count(records, "ConsoleCmd: ") + (parser_log_drops() - drops_before),
        kThreads * logged_rounds * 2);
    for (int n = 0; n < kThreads; n++) {
        const Worker &w = *workers[n];
        SCOPED_TRACE(w.name);
        EXPECT_EQ(count(w.output, "I am "), size_t{kRounds});
        EXPECT_EQ(count(w.output, "I am " + w.name + "\n"), size_t{kRounds});
        // A search trace line per word: the name and its terminator in the
        // rounds that turn the trace on, and the four words of the next
        // round's "debug parser 0", which still run traced.
        EXPECT_EQ(count(w.output, "*** finding best match:"),
                  size_t{kRounds / 2 * (2 + 4)});
        for (int m = 0; m < kThreads; m++) {
            if (m != n) {
                EXPECT_EQ(w.output.find("thread" + std::to_string(m)),
                          std::string::npos);
            }
        }
    }
    EXPECT_EQ(parser_debug_level, 0);
    EXPECT_EQ(parser_log_cmds, 0);
    EXPECT_EQ(parser_session_current(), nullptr);
}

}  // namespace
