// The non-blocking console-command logger against a real rsyslogd that the
// test starts on a socket of its own and that writes what it receives to a
// file: records arrive as sent; while the logger is stopped a burst of
// commands completes with the records it could not take dropped and
// counted, and records flow again once it continues; a logger that went
// away and came back is reconnected.  What rsyslogd stores from the
// sender is byte for byte what it stores from syslog(3) for the same line.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editor_support.h"
#include "grammar_fixture.h"

extern char **environ;

namespace {

const char kRsyslogd[] = "/usr/sbin/rsyslogd";

// rsyslogd in the foreground with a configuration of the test's: only the
// test's socket (never /dev/log), every record's raw text to one file.
class Rsyslog {
public:
    explicit Rsyslog(const std::string &dir) : dir_(dir) {
        std::ofstream conf(dir + "/rsyslog.conf");
        conf << "global(workDirectory=\"" << dir << "\")\n"
             << "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
             << "input(type=\"imuxsock\" Socket=\"" << socket() << "\")\n"
             << "template(name=\"raw\" type=\"string\" "
                "string=\"%rawmsg%\\n\")\n"
             << "*.* action(type=\"omfile\" file=\"" << file()
             << "\" template=\"raw\")\n";
    }
    ~Rsyslog() { stop(); }

    bool start() {
        std::string conf = dir_ + "/rsyslog.conf";
        std::string pid = dir_ + "/rsyslogd.pid";
        const char *argv[] = {kRsyslogd, "-n",        "-f",   conf.c_str(),
                              "-i",      pid.c_str(), nullptr};
        if (posix_spawn(&pid_, kRsyslogd, nullptr, nullptr,
                        const_cast<char **>(argv), environ) != 0) {
            pid_ = -1;
            return false;
        }
        struct stat st;
        for (int i = 0; i < 3000 && stat(socket().c_str(), &st) != 0; i++)
            usleep(10000);
        return stat(socket().c_str(), &st) == 0;
    }
    void signal(int number) {
        if (pid_ > 0)
            kill(pid_, number);
    }
    // Waits for the state the kernel reports ('T' stopped, 'S' or 'R').
    bool reaches(bool stopped) {
        for (int i = 0; i < 3000; i++) {
            if (is_stopped() == stopped)
                return true;
            usleep(10000);
        }
        return false;
    }
    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGCONT);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        unlink(socket().c_str());
    }
    std::string socket() const { return dir_ + "/log.sock"; }
    std::string file() const { return dir_ + "/messages"; }

private:
    bool is_stopped() {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)),
                         std::istreambuf_iterator<char>());
        size_t paren = text.rfind(')');
        return paren != std::string::npos && paren + 2 < text.size() &&
               text[paren + 2] == 'T';
    }
    std::string dir_;
    pid_t pid_ = -1;
};

class RealLogger : public testing::Test {
protected:
    void SetUp() override {
        if (access(kRsyslogd, X_OK) != 0)
            GTEST_SKIP() << kRsyslogd << " is not installed "
                         << "(scripts/deps.sh installs rsyslog)";
        char dir[] = "/tmp/cliparse-rsyslog.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        logger_ = new Rsyslog(dir_);
        ASSERT_TRUE(logger_->start()) << "rsyslogd did not start";
        base_log_set_socket_path(logger_->socket().c_str());
        parser_log_nonblocking(1, nullptr, 0, 0);
        parser_log_console_cmds(1);
        c.ctx.tree = &fixture::kRouter;
    }
    void TearDown() override {
        parser_log_console_cmds(0);
        parser_log_nonblocking(0, nullptr, 0, 0);
        base_log_set_socket_path(nullptr);
        delete logger_;
        if (!dir_.empty())
            system(("rm -rf '" + dir_ + "'").c_str());
    }
    void command(const std::string &name) {
        b.io.feed("set hostname " + name + "\r");
        ASSERT_EQ(editor_read_and_parse(&c.ctx, &b.ed), PARSER_SUCCESS);
    }
    // How many stored records carry a command whose name starts with
    // prefix; every stored record must be the whole record as sent.
    int stored(const std::string &prefix) {
        std::ifstream in(logger_->file());
        std::string row;
        int count = 0;
        static const std::regex record(
            "<14>[A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] "
            "cliparse_tests: ConsoleCmd: set hostname (\\S+) ");
        while (std::getline(in, row)) {
            std::smatch m;
            EXPECT_TRUE(std::regex_match(row, m, record)) << row;
            if (m.size() > 1 && m[1].str().rfind(prefix, 0) == 0)
                count++;
        }
        return count;
    }
    // Every stored row that ends in text.
    std::vector<std::string> rows_ending(const std::string &text) {
        std::ifstream in(logger_->file());
        std::vector<std::string> rows;
        std::string row;
        while (std::getline(in, row))
            if (row.size() >= text.size() &&
                row.compare(row.size() - text.size(), text.size(), text) == 0)
                rows.push_back(row);
        return rows;
    }
    // Polls the file until it holds `want` records of the prefix.
    bool stores(const std::string &prefix, int want) {
        for (int i = 0; i < 3000; i++) {
            if (stored(prefix) == want)
                return true;
            usleep(10000);
        }
        return false;
    }

    std::string dir_;
    Rsyslog *logger_ = nullptr;
    test::NoTerminal no_terminal;
    test::EditorBench b{80};
    test::Context c;
};

TEST_F(RealLogger, DropsWhileStoppedAndFlowsAgainAfterContinue) {
    for (int i = 0; i < 3; i++)
        command("before" + std::to_string(i));
    ASSERT_TRUE(stores("before", 3));

    uint64_t drops = parser_log_drops();
    logger_->signal(SIGSTOP);
    ASSERT_TRUE(logger_->reaches(true));
    for (int i = 0; i < 100; i++)
        command("burst" + std::to_string(i));
    uint64_t dropped = parser_log_drops() - drops;
    EXPECT_GT(dropped, 0u);
    EXPECT_LT(dropped, 100u);  // the socket's queue took the first ones

    logger_->signal(SIGCONT);
    ASSERT_TRUE(logger_->reaches(false));
    EXPECT_TRUE(stores("burst", 100 - static_cast<int>(dropped)));
    drops = parser_log_drops();
    for (int i = 0; i < 3; i++)
        command("after" + std::to_string(i));
    EXPECT_TRUE(stores("after", 3));
    EXPECT_EQ(parser_log_drops(), drops);
}

TEST_F(RealLogger, ALoggerThatComesBackIsReconnected) {
    command("first");
    ASSERT_TRUE(stores("first", 1));
    logger_->stop();
    uint64_t drops = parser_log_drops();
    command("unheard");
    EXPECT_EQ(parser_log_drops(), drops + 1);
    ASSERT_TRUE(logger_->start());
    command("again");
    EXPECT_TRUE(stores("again", 1));
    EXPECT_EQ(stored("unheard"), 0);
    EXPECT_EQ(parser_log_drops(), drops + 1);
}

// syslog(3) writes only to /dev/log: a child process of this test gets a
// /dev of its own (a private mount namespace) whose log is the test's
// rsyslogd, and logs the line there.  0 when it did; 77 when the machine
// cannot give the namespace.
int syslog_through(const std::string &socket, const std::string &line) {
    pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            // (source and type are ignored here; named, so that valgrind
            // sees no null text)
            mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0)
            _exit(77);
        if (symlink(socket.c_str(), "/dev/log") != 0)
            _exit(1);
        openlog(nullptr, 0, LOG_USER);  // the process's defaults
        syslog(LOG_INFO, "ConsoleCmd: %s \n", line.c_str());
        closelog();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 1;
    return WEXITSTATUS(status);
}

TEST_F(RealLogger, StoresWhatItStoresFromSyslog) {
    // The two records are sent in the same second; a pair that straddles
    // one is sent again.
    for (int attempt = 0; attempt < 3; attempt++) {
        std::string name = "same" + std::to_string(attempt);
        std::string line = "set hostname " + name;
        int rc = syslog_through(logger_->socket(), line);
        if (rc == 77)
            GTEST_SKIP() << "no private mount namespace for syslog(3) here";
        ASSERT_EQ(rc, 0);
        command(name);
        ASSERT_TRUE(stores(name, 2));
        std::vector<std::string> rows = rows_ending(" " + name + " ");
        ASSERT_EQ(rows.size(), 2u);
        if (rows[0] == rows[1])
            return;
    }
    ADD_FAILURE() << "the records differ";
}

}  // namespace
