// Session test support: a session of the example router (exec, config,
// config-if) over its own context and editor, its output captured through
// the process-wide hooks it copies at start.
#ifndef CLIPARSE_TESTS_SESSION_SUPPORT_H
#define CLIPARSE_TESTS_SESSION_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cliparse.h"
#include "router_modes.h"
#include "support.h"

namespace test {

struct RouterSession {
    RouterSession() : line(256) {
        editor_init_config(&ed);
        ed.line = line.data();
        ed.line_max = 255;
        ed.dot_mode = 0;
        router_session_init(&session, &router, &c.ctx, &ed);
    }
    ~RouterSession() { editor_cleanup_config(&ed); }
    RouterSession(const RouterSession &) = delete;
    RouterSession &operator=(const RouterSession &) = delete;

    int parse(const char *text) {
        return parser_session_parse_line(&session, text);
    }
    // Types keys and reads one line through the session.
    int enter(const std::string &keys) {
        io.feed(keys);
        return parser_session_read_and_parse(&session);
    }
    std::string mode() const { return parser_session_mode(&session)->name; }

    IoCapture io;  // before the session, which copies the hooks
    Context c;
    std::vector<char> line;
    editor_config_t ed{};
    router_session_t router{};
    parser_session_t session{};
};

}  // namespace test

#endif  // CLIPARSE_TESTS_SESSION_SUPPORT_H
