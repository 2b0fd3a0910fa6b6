// The session layer: modes, command files and per-session settings, above
// the editor.  Used only by clients that call it; nothing here is
// exported.
#ifndef CLIPARSE_SESSION_PRIVATE_H
#define CLIPARSE_SESSION_PRIVATE_H

#include "base/base_private.h"
#include "cliparse.h"

// Makes a session current for one call and puts back the one that was
// current before (sessions may nest: an action may run a command file).
class SessionScope {
public:
    explicit SessionScope(parser_session_t *session)
        : previous_(parser_session_activate(session)) {}
    ~SessionScope() { parser_session_activate(previous_); }
    SessionScope(const SessionScope &) = delete;
    SessionScope &operator=(const SessionScope &) = delete;

private:
    parser_session_t *previous_;
};

// The top of the mode stack.
inline const parser_session_frame_t &session_top(
    const parser_session_t *session) {
    return session->modes[session->depth - 1];
}

// The depth of the stack down to the deepest frame of mode (1 for the
// base), or 0 when the mode is not on the stack.
int session_depth_of(const parser_session_t *session,
                     const parser_mode_t *mode);

// Points the context at the current mode's tree and rebuilds the prompt.
void session_follow_mode(parser_session_t *session);

// Blank lines and comments ('!' or '#' after optional blanks), which a
// command file skips, and a typed line too under
// PARSER_SESSION_SKIP_COMMENTS.
bool session_comment_or_blank(const char *line);

// Once, at the first read with a terminal descriptor: the editor's keys
// from that terminal (PARSER_SESSION_TERMINAL_KEYS).
void session_take_terminal(parser_session_t *session);

// Paging in a held session (session->paging rows a page): the command's
// output from `start` in the queue waits at --More--; a key moves on.
void session_page_start(parser_session_t *session, uint32_t start);
void session_page_key(parser_session_t *session, int c);

// The current session changes from `from` to `to` (either may be null):
// the output of the one left is written (unless it holds its output), and
// the queue of the one made current becomes the thread's output sink.
void session_output_switch(parser_session_t *from, parser_session_t *to);

#endif  // CLIPARSE_SESSION_PRIVATE_H
