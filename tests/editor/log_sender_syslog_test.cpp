// Console-command logging: the accepted line reaches the system log socket
// with the fixed text at informational priority, the line never taken as a
// format; failing lines, empty lines and the asynchronous front end log
// nothing.  The non-blocking sender sends the very datagram syslog(3)
// sends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editor_support.h"
#include "grammar_fixture.h"

namespace {

const char kLogPath[] = "/dev/log";

// Receives what the process sends to the system log, on a datagram socket
// bound where syslog(3) sends.  Lines carry this process's id, so datagrams
// of another process that happens to log meanwhile are told apart.
class SystemLog : public testing::Test {
protected:
    void SetUp() override {
        // Parallel test processes take turns at the socket.
        lock_ = open("/tmp/cliparse-dev-log.lock", O_CREAT | O_RDWR, 0600);
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(flock(lock_, LOCK_EX), 0);
        struct stat st;
        if (stat(kLogPath, &st) == 0)
            GTEST_SKIP() << kLogPath << " belongs to a running system logger";
        fd_ = socket(AF_UNIX, SOCK_DGRAM, 0);
        ASSERT_GE(fd_, 0);
        struct sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, kLogPath, sizeof kLogPath);
        if (bind(fd_, reinterpret_cast<struct sockaddr *>(&addr),
                 sizeof addr) != 0)
            GTEST_SKIP() << "cannot receive at " << kLogPath;
        bound_ = true;
        closelog();  // connect afresh to this socket
        c.ctx.tree = &fixture::kRouter;
        parser_log_console_cmds(1);
    }
    void TearDown() override {
        parser_log_console_cmds(0);
        parser_log_nonblocking(0, nullptr, 0, 0);
        closelog();
        if (bound_)
            unlink(kLogPath);
        if (fd_ >= 0)
            close(fd_);
        if (lock_ >= 0)
            close(lock_);  // releases the lock
    }
    // Every datagram waiting now that mentions this process's tag.
    std::vector<std::string> received() {
        std::vector<std::string> got;
        char buf[2048];
        ssize_t n;
        while ((n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
            std::string d(buf, static_cast<size_t>(n));
            if (d.find(tag_) != std::string::npos)
                got.push_back(d);
        }
        return got;
    }
    int enter(const std::string &keys) {
        b.io.feed(keys);
        return editor_read_and_parse(&c.ctx, &b.ed);
    }

    int lock_ = -1;
    int fd_ = -1;
    bool bound_ = false;
    std::string tag_ = "h" + std::to_string(getpid());
    test::NoTerminal no_terminal;
    test::EditorBench b{80};
    test::Context c;
};

TEST_F(SystemLog, OnlyAcceptedConsoleLinesAreLoggedAsText) {
    std::string line = "set hostname %s%n" + tag_;
    ASSERT_EQ(enter(line + "\r"), PARSER_SUCCESS);
    std::vector<std::string> got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(0, 4), "<14>");  // LOG_USER | LOG_INFO
    std::string text = "ConsoleCmd: " + line + " ";
    size_t at = got[0].find(text);
    ASSERT_NE(at, std::string::npos) << got[0];
    std::string rest = got[0].substr(at + text.size());
    EXPECT_TRUE(rest.empty() || rest == "\n") << rest;

    // A failing line and an empty line.
    EXPECT_EQ(enter("set foo " + tag_ + "\r"), PARSER_SYNTAX_ERROR);
    EXPECT_EQ(enter("\r"), PARSER_SUCCESS);
    EXPECT_TRUE(received().empty());

    // Logging off, and the asynchronous front end.
    parser_log_console_cmds(0);
    EXPECT_EQ(enter("set hostname " + tag_ + "\r"), PARSER_SUCCESS);
    parser_log_console_cmds(1);
    int new_line = 1;
    std::string keys = "set hostname a" + tag_ + "\r";
    b.io.feed(keys);
    int status = 0;
    for (size_t i = 0; i < keys.size(); i++)
        status = editor_read_and_parse_async(&c.ctx, &b.ed, &new_line);
    EXPECT_EQ(status, PARSER_SUCCESS);
    EXPECT_TRUE(received().empty());

    // Inside a session its own switch decides, whatever the process's.
    const parser_mode_t mode = {"exec",  "> ",    &fixture::kRouter,
                                nullptr, nullptr, nullptr};
    parser_session_t session;
    ASSERT_EQ(parser_session_init(&session, &c.ctx, &b.ed, &mode), 0);
    session.settings.log_cmds = 0;
    parser_session_activate(&session);
    EXPECT_EQ(enter("set hostname s" + tag_ + "\r"), PARSER_SUCCESS);
    EXPECT_TRUE(received().empty());
    parser_log_console_cmds(0);
    session.settings.log_cmds = 1;
    EXPECT_EQ(enter("set hostname t" + tag_ + "\r"), PARSER_SUCCESS);
    parser_session_activate(nullptr);
    got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("ConsoleCmd: set hostname t" + tag_),
              std::string::npos);
}

// The sender's datagram equals syslog(3)'s for the process defaults and for
// an ident, the process id and a facility of the client's.  The two are
// sent in the same second (a pair that straddles one is sent again).
struct OpenlogCase {
    const char *ident;
    int option;
    int facility;
};

TEST_F(SystemLog, TheNonBlockingSenderSendsTheDatagramSyslogSends) {
    const OpenlogCase cases[] = {
        {nullptr, 0, 0},
        {"router-shell", LOG_PID, LOG_LOCAL3},
        {"ops", 0, LOG_AUTH},
    };
    std::string line = "set hostname " + tag_;
    for (const OpenlogCase &k : cases) {
        SCOPED_TRACE(k.ident != nullptr ? k.ident : "(defaults)");
        std::vector<std::string> pair;
        for (int attempt = 0; attempt < 3; attempt++) {
            closelog();
            if (k.ident != nullptr)
                openlog(k.ident, k.option, k.facility);
            syslog(LOG_INFO, "ConsoleCmd: %s \n", line.c_str());
            ASSERT_EQ(parser_log_nonblocking(1, k.ident, k.option, k.facility),
                      0);
            ASSERT_EQ(enter(line + "\r"), PARSER_SUCCESS);
            parser_log_nonblocking(0, nullptr, 0, 0);
            pair = received();
            ASSERT_EQ(pair.size(), 2u);
            if (pair[0] == pair[1])
                break;
        }
        EXPECT_EQ(pair[1], pair[0]);
    }
    openlog(nullptr, 0, LOG_USER);  // back to the process's defaults
    closelog();
}

}  // namespace
