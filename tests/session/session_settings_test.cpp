// Per-session settings: output hooks, trace level, the session's terminal;
// with no session current the process-wide settings serve as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "cliparse.h"
#include "session_support.h"

namespace {

using test::RouterSession;

// Output hooks of a session that write to its own text, found from the
// session current while they run.
struct Owned {
    router_session_t router;  // first: the session's user pointer
    std::string text;
};

int put_owned(int c) {
    static_cast<Owned *>(parser_session_current()->user)->text +=
        static_cast<char>(c);
    return c & 0xff;
}

int vprintf_owned(const char *format, va_list args) {
    char buf[512];
    int n = vsnprintf(buf, sizeof buf, format, args);
    static_cast<Owned *>(parser_session_current()->user)->text += buf;
    return n;
}

// A router session whose output goes to its own text.
struct OwnSession : RouterSession {
    OwnSession() {
        owned.router = router;
        session.user = &owned;
        session.settings.io = {nullptr, put_owned, vprintf_owned};
    }
    Owned owned;
};

TEST(SessionSettings, EachSessionHasItsOwnHooksAndTraceLevel) {
    OwnSession a;
    OwnSession b;
    a.io.take();
    ASSERT_EQ(a.parse("debug parser 4"), PARSER_SUCCESS);
    EXPECT_EQ(a.session.settings.debug_level, 4);
    EXPECT_EQ(b.session.settings.debug_level, 0);
    EXPECT_EQ(parser_debug_level, 0);  // the process's level is untouched
    a.owned.text.clear();
    ASSERT_EQ(a.parse("show version"), PARSER_SUCCESS);
    ASSERT_EQ(b.parse("show version"), PARSER_SUCCESS);
    EXPECT_NE(a.owned.text.find("*** finding best match:  node = "),
              std::string::npos);
    EXPECT_NE(a.owned.text.find("cliparse router, version 1.0\n"),
              std::string::npos);
    EXPECT_EQ(b.owned.text, "\ncliparse router, version 1.0\n");
    // Nothing reached the process-wide hooks.
    EXPECT_EQ(a.io.take(), "");
    // Outside any session the process-wide settings serve again.
    EXPECT_EQ(parser_session_current(), nullptr);
    parser_printf("plain");
    EXPECT_EQ(a.io.take(), "plain");
}

TEST(SessionSettings, TheLoggingSwitchCallSetsTheCurrentSessionsSwitch) {
    RouterSession a;
    RouterSession b;
    parser_session_activate(&a.session);
    parser_log_console_cmds(1);
    parser_session_activate(nullptr);
    EXPECT_EQ(a.session.settings.log_cmds, 1);
    EXPECT_EQ(b.session.settings.log_cmds, 0);
    EXPECT_EQ(parser_log_cmds, 0);  // the process's switch is untouched
    parser_log_console_cmds(1);     // outside a session: the process's
    EXPECT_EQ(parser_log_cmds, 1);
    EXPECT_EQ(b.session.settings.log_cmds, 0);
    parser_log_console_cmds(0);
}

TEST(SessionSettings, ActivationNestsAndFindsTheSession) {
    RouterSession a;
    RouterSession b;
    EXPECT_EQ(parser_session_activate(&a.session), nullptr);
    EXPECT_EQ(parser_session_activate(&b.session), &a.session);
    EXPECT_EQ(parser_session_current(), &b.session);
    // A call on a session puts back the session that was current.
    ASSERT_EQ(a.parse("configure terminal"), PARSER_SUCCESS);
    EXPECT_EQ(parser_session_current(), &b.session);
    EXPECT_EQ(parser_session_activate(nullptr), &b.session);
    EXPECT_EQ(parser_session_current(), nullptr);
    // The actions do nothing outside a session.
    parser_session_exit_action(&a.c.ctx, nullptr, nullptr);
    EXPECT_EQ(a.mode(), "config");
}

// With no hooks the session reads and writes its own descriptor, a socket
// here, so its newlines go as CR LF.
TEST(SessionSettings, NullHooksUseTheSessionsDescriptor) {
    RouterSession r;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    r.session.settings.io = {};
    r.session.settings.tty_fd = fds[0];
    ASSERT_EQ(write(fds[1], "show version\r", 13), 13);
    EXPECT_EQ(parser_session_read_and_parse(&r.session), PARSER_SUCCESS);
    char buf[256];
    ssize_t n = read(fds[1], buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)),
              "router#show version\r\ncliparse router, version 1.0\r\n\r\n");
    EXPECT_EQ(r.io.take(), "");
    // A byte written there answers as putchar does.
    parser_session_t *previous = parser_session_activate(&r.session);
    EXPECT_EQ(parser_putchar('x'), 'x');
    parser_session_activate(previous);
    EXPECT_EQ(read(fds[1], buf, sizeof buf), 1);
    close(fds[0]);
    close(fds[1]);
}

// A pseudo-terminal of its own, and descriptor 0 on another one.
class SessionTerminal : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(
            openpty(&stdin_master_, &stdin_slave_, nullptr, nullptr, nullptr),
            0);
        struct winsize mine = {30, 100, 0, 0};
        ASSERT_EQ(ioctl(slave_, TIOCSWINSZ, &mine), 0);
        struct winsize other = {24, 80, 0, 0};
        ASSERT_EQ(ioctl(stdin_slave_, TIOCSWINSZ, &other), 0);
        r.session.settings.io = {};
        r.session.settings.tty_fd = slave_;
    }
    void TearDown() override {
        for (int fd : {master_, slave_, stdin_master_, stdin_slave_})
            close(fd);
    }
    static tcflag_t lflag(int fd) {
        struct termios t;
        tcgetattr(fd, &t);
        return t.c_lflag;
    }
    // Everything the terminal has to show now.
    std::string shown() {
        std::string s;
        char buf[512];
        fcntl(master_, F_SETFL, O_NONBLOCK);
        ssize_t n;
        while ((n = read(master_, buf, sizeof buf)) > 0)
            s.append(buf, static_cast<size_t>(n));
        return s;
    }

    int master_ = -1, slave_ = -1, stdin_master_ = -1, stdin_slave_ = -1;
    RouterSession r;
};

// Raw mode asked for twice still gives back the state found before the
// first.
TEST_F(SessionTerminal, RawTwiceGivesBackTheStateBeforeTheFirst) {
    tcflag_t before = lflag(slave_);
    ASSERT_EQ(parser_session_tty_raw(&r.session), 0);
    ASSERT_EQ(parser_session_tty_raw(&r.session), 0);
    EXPECT_EQ(lflag(slave_) & (ICANON | ECHO), 0u);
    EXPECT_EQ(parser_session_tty_restore(&r.session), 0);
    EXPECT_EQ(lflag(slave_), before);
}

TEST_F(SessionTerminal, RawModeAndTheSizeActOnTheSessionsTerminal) {
    test::StdinFrom on_other(stdin_slave_);
    tcflag_t before = lflag(slave_);
    tcflag_t stdin_before = lflag(0);
    ASSERT_NE(before & ICANON, 0u);
    EXPECT_EQ(parser_session_tty_raw(&r.session), 0);
    EXPECT_EQ(lflag(slave_) & (ICANON | ECHO), 0u);
    struct termios raw;
    tcgetattr(slave_, &raw);
    EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);  // Control-Z is a key
    EXPECT_EQ(lflag(0), stdin_before);
    EXPECT_EQ(parser_session_set_screen(&r.session), 0);
    EXPECT_EQ(r.ed.screen_width, 100);
    EXPECT_EQ(r.ed.screen_height, 30);
    EXPECT_EQ(r.ed.scroll_step, 25);
    EXPECT_EQ(parser_session_tty_restore(&r.session), 0);
    EXPECT_EQ(lflag(slave_), before);
    // The descriptor-0 calls keep to descriptor 0.
    int rows = 0, columns = 0;
    EXPECT_EQ(tty_get_winsize(slave_, &rows, &columns), 0);
    EXPECT_EQ(columns, 80);
    EXPECT_EQ(editor_set_screen(&r.ed), 0);
    EXPECT_EQ(r.ed.screen_width, 80);
    parser_session_t bare;
    ASSERT_EQ(parser_session_init(&bare, &r.c.ctx, nullptr, &router_exec_mode),
              0);
    EXPECT_EQ(parser_session_tty_raw(&bare), -1);
}

// The editor's keys come from the session's own terminal, not from
// descriptor 0's, and a terminal's newlines stay as they are.
TEST_F(SessionTerminal, KeysComeFromTheSessionsTerminal) {
    test::StdinFrom on_other(stdin_slave_);
    struct termios t;
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    t.c_cc[VKILL] = 24;
    t.c_cc[VERASE] = 8;
    t.c_cc[VWERASE] = 23;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
    ASSERT_EQ(parser_session_tty_raw(&r.session), 0);
    ASSERT_EQ(write(master_, "xyz\x18show version\r", 17), 17);
    EXPECT_EQ(parser_session_read_and_parse(&r.session), PARSER_SUCCESS);
    EXPECT_EQ(parser_session_tty_restore(&r.session), 0);
    EXPECT_EQ(r.ed.kill_key, 24);
    EXPECT_EQ(r.ed.backspace_key, 8);
    EXPECT_EQ(r.ed.backspace2_key, 127);
    EXPECT_EQ(r.session.settings.flags & PARSER_SESSION_CRLF, 0);
}

// What a person on the session's terminal sees, byte for byte: the keys
// echoed in raw mode, the prompt changing through the modes.
TEST_F(SessionTerminal, ThePromptFollowsTheModesOnTheTerminal) {
    ASSERT_EQ(parser_session_tty_raw(&r.session), 0);
    std::string keys =
        "configure terminal\rinterface eth0\rmtu 1500\rexit\r\x1a";
    ASSERT_EQ(write(master_, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(parser_session_read_and_parse(&r.session), PARSER_SUCCESS);
    parser_session_activate(&r.session);
    parser_printf("%s", r.session.prompt);
    parser_session_activate(nullptr);
    EXPECT_EQ(shown(),
              "router#configure terminal\r\n\r\n"
              "router(config)#interface eth0\r\n\r\n"
              "router(config-if)#mtu 1500\r\neth0: mtu 1500\r\n\r\n"
              "router(config-if)#exit\r\n\r\n"
              "router(config)#\r\n"
              "router#");
    parser_session_tty_restore(&r.session);
}

}  // namespace
