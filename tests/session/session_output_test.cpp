// A session's output queue on real sockets: a command's answer leaves in
// few writes, a peer that does not read stalls nothing (its command's rest
// is discarded with one notice, counted), a peer that has gone ends the
// queue with the session's output error, and typed comment lines run
// nothing.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "session/session_support.h"

namespace {

constexpr char kNotice[] = "\n% Output discarded: the client is not reading\n";

// The session's terminal is one end of a socket pair; the test reads the
// other.  Keys come through the captured input hook, output through the
// descriptor (no output hooks).
struct SocketSession : test::RouterSession {
    explicit SocketSession(int type = SOCK_STREAM) {
        EXPECT_EQ(socketpair(AF_UNIX, type, 0, fds), 0);
        session.settings.io.io_putchar = nullptr;
        session.settings.io.io_vprintf = nullptr;
        session.settings.tty_fd = fds[0];
        // The keys and CR LF of a socket have a test of their own.
        session.settings.flags &= ~PARSER_SESSION_TERMINAL_KEYS;
    }
    ~SocketSession() {
        parser_session_cleanup(&session);
        close(fds[0]);
        close(fds[1]);
    }
    SocketSession(const SocketSession &) = delete;
    SocketSession &operator=(const SocketSession &) = delete;

    // Every write of the session so far, one string each (a datagram
    // socket keeps the writes apart).
    std::vector<std::string> writes() {
        std::vector<std::string> got;
        char buffer[1 << 16];
        ssize_t n = 0;
        while ((n = recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            got.emplace_back(buffer, static_cast<size_t>(n));
        return got;
    }
    std::string received() {
        std::string all;
        for (const std::string &part : writes())
            all += part;
        return all;
    }
    // The peer reads at last: all the session still had, flushed as the
    // socket takes it.
    std::string read_all() {
        std::string all;
        for (;;) {
            std::string part = received();
            int flushed = parser_session_flush(&session);
            all += part;
            if (part.empty() && flushed == 0)
                return all;
        }
    }
    void hold() {
        session.settings.flags |= PARSER_SESSION_HOLD_OUTPUT;
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    }

    int fds[2] = {-1, -1};
};

size_t count_notices(const std::string &all) {
    size_t notices = 0;
    for (size_t at = all.find(kNotice); at != std::string::npos;
         at = all.find(kNotice, at + 1))
        notices++;
    return notices;
}

std::string running_config(const char *host) {
    std::string text = "! cliparse router, version 1.0\n!\nhostname ";
    text += host;
    text += "\n!\n";
    for (int n = 1; n <= 7; n++) {
        std::string d = std::to_string(n);
        text += "interface eth" + d + "\n mtu 150" + d +
                "\n ip address 10.0.0." + d + "\n!\n";
    }
    return text + "!\nend\n";
}

// A typed command: the prompt and each key's echo show before the next key
// is read, and the answer with the line's end leaves in one write when the
// read ends (the session stops being current).
TEST(SessionOutput, TypedCommandAnswersInOneWrite) {
    SocketSession s(SOCK_SEQPACKET);
    const std::string keys = "show running-config";
    EXPECT_EQ(s.enter(keys + "\r"), PARSER_SUCCESS);
    std::vector<std::string> writes = s.writes();
    ASSERT_EQ(writes.size(), keys.size() + 2);
    EXPECT_EQ(writes.front(), "router#");
    EXPECT_EQ(writes[1], "s");
    EXPECT_EQ(writes.back(), "\n" + running_config("router") + "\n");
}

// Held output, as a poll loop serves it: one key a call, nothing written
// until the loop flushes, then the echo, the answer and the prompt in one
// write.
TEST(SessionOutput, HeldOutputWaitsForTheFlush) {
    SocketSession s(SOCK_SEQPACKET);
    s.hold();
    int new_line = 1;
    int status = 0;
    s.io.feed("show running-config\r");
    for (size_t i = 0; i < strlen("show running-config\r"); i++)
        status = parser_session_read_and_parse_async(&s.session, &new_line);
    EXPECT_EQ(status, PARSER_SUCCESS);
    parser_session_t *previous = parser_session_activate(&s.session);
    parser_printf("%s", s.session.prompt);
    parser_session_activate(previous);
    EXPECT_TRUE(s.writes().empty());
    EXPECT_GT(parser_session_output_pending(&s.session), 0U);
    EXPECT_EQ(parser_session_flush(&s.session), 0);
    EXPECT_EQ(parser_session_output_pending(&s.session), 0U);
    std::vector<std::string> writes = s.writes();
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(writes[0],
              "show running-config\n" + running_config("router") + "\nrouter#");
    EXPECT_EQ(s.session.output, nullptr);  // freed once drained
}

// A peer that never reads: the queue and the socket fill, the rest of each
// command is dropped with one notice, the loop is never blocked, and what
// was queued comes out whole and in order once the peer reads.
TEST(SessionOutput, StuckPeerLosesOnlyItsCommandsRest) {
    SocketSession stuck;
    stuck.hold();
    int small = 4096;
    setsockopt(stuck.fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    stuck.session.settings.output_limit = 4096;
    const int commands = 200;
    for (int i = 0; i < commands; i++) {
        ASSERT_EQ(stuck.parse("show running-config"), PARSER_SUCCESS);
        parser_session_flush(&stuck.session);
    }
    EXPECT_GT(parser_session_output_discarded(&stuck.session), 0U);
    EXPECT_GE(parser_session_output_pending(&stuck.session), 4096U);
    EXPECT_EQ(stuck.session.settings.output_error, 0);

    // Another session is served meanwhile, untouched.
    SocketSession other(SOCK_SEQPACKET);
    EXPECT_EQ(other.parse("show version"), PARSER_SUCCESS);
    EXPECT_EQ(other.received(), "\ncliparse router, version 1.0\n");

    // The peer reads: whole listings, then one notice per command that
    // overflowed, each where its command's output stopped.
    std::string all = stuck.read_all();
    std::string listing = "\n" + running_config("router");
    size_t first_notice = all.find(kNotice);
    ASSERT_NE(first_notice, std::string::npos);
    std::string before = all.substr(0, first_notice);
    size_t whole = before.size() / listing.size();
    EXPECT_GT(whole, 0U);
    for (size_t i = 0; i < whole; i++)
        EXPECT_EQ(before.substr(i * listing.size(), listing.size()), listing);
    EXPECT_EQ(listing.compare(0, before.size() - whole * listing.size(), before,
                              whole * listing.size()),
              0);
    size_t notices = count_notices(all);
    size_t lost = parser_session_output_discarded(&stuck.session);
    EXPECT_EQ(all.size() - notices * (sizeof kNotice - 1) + lost,
              commands * listing.size());
}

// A peer that sends commands and never reads: each command's notice goes
// past the queue's bound, but the queue stops growing at twice the bound
// however many commands come; what is not queued is counted.
TEST(SessionOutput, StuckPeerQueueStaysBounded) {
    SocketSession stuck;
    stuck.hold();
    int small = 4096;
    setsockopt(stuck.fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const uint32_t limit = 1024;
    stuck.session.settings.output_limit = limit;
    for (int i = 0; i < 5000; i++) {
        ASSERT_EQ(stuck.parse("show version"), PARSER_SUCCESS);
        parser_session_flush(&stuck.session);
    }
    EXPECT_LE(stuck.session.output_length, 2 * limit + sizeof kNotice);
    EXPECT_LE(stuck.session.output_size, 4 * limit);
    std::string all = stuck.read_all();
    size_t notices = count_notices(all);
    const std::string answer = "\ncliparse router, version 1.0\n";
    EXPECT_EQ(all.size() - notices * (sizeof kNotice - 1) +
                  parser_session_output_discarded(&stuck.session),
              5000 * answer.size());
}

// A peer that has hung up: the flush fails with its error, the queue is
// dropped, and the error is the session's sticky output error.
TEST(SessionOutput, GonePeerEndsTheQueue) {
    SocketSession s;
    s.hold();
    signal(SIGPIPE, SIG_IGN);
    close(s.fds[1]);
    s.fds[1] = -1;
    EXPECT_EQ(s.parse("show running-config"), PARSER_SUCCESS);
    EXPECT_EQ(parser_session_flush(&s.session), -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(parser_session_output_pending(&s.session), 0U);
    EXPECT_EQ(s.session.settings.output_error, EPIPE);
}

// A pasted configuration: its '!' lines are comments, as in a command
// file, answered as a blank line is; with the setting off they are errors
// again.
TEST(SessionOutput, TypedCommentsAreSkipped) {
    SocketSession s;
    EXPECT_EQ(s.enter("configure terminal\r"), PARSER_SUCCESS);
    EXPECT_EQ(s.enter("!\r"), PARSER_SUCCESS);
    EXPECT_EQ(s.enter("  # a note\r"), PARSER_SUCCESS);
    EXPECT_EQ(s.received(),
              "router#configure terminal\n\n"
              "router(config)#!\n"
              "router(config)#  # a note\n");
    s.session.settings.flags &= ~PARSER_SESSION_SKIP_COMMENTS;
    EXPECT_NE(s.enter("!\r"), PARSER_SUCCESS);
}

}  // namespace

// A socket session: the usual keys (^U kills the line, ^W erases a word,
// DEL and ^H a character), whatever descriptor 0 says, and CR LF.
TEST(SessionOutput, SocketSessionKeysAndNewlines) {
    SocketSession s;
    s.session.settings.flags |= PARSER_SESSION_TERMINAL_KEYS;
    EXPECT_EQ(s.enter("xyz\x15show ver\x17version\r"), PARSER_SUCCESS);
    EXPECT_EQ(s.ed.kill_key, 21);
    EXPECT_EQ(s.ed.word_erase_key, 23);
    EXPECT_EQ(s.ed.backspace_key, 127);
    EXPECT_EQ(s.ed.backspace2_key, 8);
    EXPECT_EQ(s.session.settings.flags & PARSER_SESSION_TERMINAL_KEYS, 0);
    std::string got = s.received();
    const std::string answer = "\r\ncliparse router, version 1.0\r\n\r\n";
    ASSERT_GT(got.size(), answer.size());
    EXPECT_EQ(got.substr(got.size() - answer.size()), answer);
    EXPECT_EQ(got.find("\n"), got.find("\r\n") + 1);
    // Off, newlines go bare again.
    s.session.settings.flags &= ~PARSER_SESSION_CRLF;
    EXPECT_EQ(s.parse("show version"), PARSER_SUCCESS);
    EXPECT_EQ(s.received(), "\ncliparse router, version 1.0\n");
}

// Paging in a held session: the command runs to its end, its first page
// and --More-- go at once, the rest waits (not pending on the descriptor)
// and moves on with each key; q drops it, the prompt written after the
// command stays.
TEST(SessionOutput, HeldSessionPagesFromItsQueue) {
    SocketSession s(SOCK_SEQPACKET);
    s.hold();
    parser_pager_t *pager = parser_pager_create();
    ASSERT_NE(pager, nullptr);
    parser_pager_set_length(pager, 6);
    parser_pager_set_terminal(pager, 1);
    parser_session_set_pager(&s.session, pager);
    int new_line = 1;
    const std::string line = "show running-config\r";
    s.io.feed(line);
    int status = 0;
    for (size_t i = 0; i < line.size(); i++)
        status = parser_session_read_and_parse_async(&s.session, &new_line);
    EXPECT_EQ(status, PARSER_SUCCESS);
    parser_session_t *previous = parser_session_activate(&s.session);
    parser_printf("%s", s.session.prompt);
    parser_session_activate(previous);
    EXPECT_EQ(parser_session_flush(&s.session), 0);
    EXPECT_EQ(parser_session_output_pending(&s.session), 0U);
    EXPECT_EQ(s.received(),
              "show running-config\n! cliparse router, version "
              "1.0\n!\nhostname router\n!\n--More--");
    const char *erase = "\r        \r";
    s.io.feed(" ");  // a page
    parser_session_read_and_parse_async(&s.session, &new_line);
    EXPECT_EQ(parser_session_flush(&s.session), 0);
    EXPECT_EQ(s.received(), erase + std::string("interface eth1\n mtu 1501\n"
                                                " ip address 10.0.0.1\n!\n"
                                                "interface eth2\n--More--"));
    s.io.feed("\r");  // a line
    parser_session_read_and_parse_async(&s.session, &new_line);
    parser_session_flush(&s.session);
    EXPECT_EQ(s.received(), erase + std::string(" mtu 1502\n--More--"));
    s.io.feed("q");  // the rest goes; the line's end and the prompt stay
    parser_session_read_and_parse_async(&s.session, &new_line);
    EXPECT_EQ(parser_session_flush(&s.session), 0);
    EXPECT_EQ(s.received(), erase + std::string("\nrouter#"));
    EXPECT_EQ(s.session.paging, 0);
    // The next line is the editor's again.
    s.io.feed("show version\r");
    for (size_t i = 0; i < strlen("show version\r"); i++)
        status = parser_session_read_and_parse_async(&s.session, &new_line);
    EXPECT_EQ(status, PARSER_SUCCESS);
    parser_session_flush(&s.session);
    EXPECT_EQ(s.received(), "show version\ncliparse router, version 1.0\n\n");
    parser_session_set_pager(&s.session, nullptr);
    parser_pager_destroy(pager);
}
