// One line of a session: parsed in the current mode, tried in the mode's
// fallbacks when it fails there, read through the editor's front end with
// the session's hooks (and its pager's).
// May call: the pager's line and key hooks, the editor's front end, the
// engine's driver and the session.

#include "cliparse.h"
#include "editor/editor_private.h"
#include "pager/pager_private.h"
#include "session/session_private.h"

namespace {

// Only a line whose words make no command of the mode goes on to a
// fallback.  Ambiguous words abbreviate several of the mode's own commands
// (the user must say which, as a router asks), and a refused value or line
// is the mode's answer.
bool no_command(int status) {
    return status == PARSER_SYNTAX_ERROR || status == PARSER_INCOMPLETE;
}

// A fallback's answer stands when it ran the line or refused a value of
// a command it recognised.
bool fallback_answered(int status) {
    return status == PARSER_SUCCESS || status == PARSER_RESULT_ERROR;
}

// Runs the line in one fallback mode, the stack cut back to that mode's
// deepest frame when it is on the stack.  When the action left the stack
// alone, the cut is undone: the session stays in its mode.
int parse_in_fallback(parser_session_t *session, const parser_mode_t *mode,
                      const char *line) {
    int depth = session->depth;
    uint32_t changes = session->mode_changes;
    int cut = session_depth_of(session, mode);
    if (cut > 0)
        session->depth = cut;
    session->context->tree = mode->tree;
    int status = parser_parse_string(line, session->context, 0);
    if (session->mode_changes == changes)
        session->depth = depth;
    session_follow_mode(session);
    return status;
}

int parse_session_line(const char *line, parser_config_t *, void *session) {
    return parser_session_parse_line(static_cast<parser_session_t *>(session),
                                     line);
}

// The action of the session's front end: the line parsed in the modes,
// through the session's pager when it has one; a comment as a blank line.
int parse_typed_line(const char *line, parser_config_t *context, void *arg) {
    auto *session = static_cast<parser_session_t *>(arg);
    if ((session->settings.flags & PARSER_SESSION_SKIP_COMMENTS) != 0 &&
        session_comment_or_blank(line))
        line = "";  // parsed as the empty line: nothing runs or logs
    parser_pager_t *pager = session->pager;
    return pager != nullptr ? pager_parse_command_line(line, context, pager)
                            : parse_session_line(line, context, session);
}

// The action of the asynchronous read: in a held session whose pager
// pages, the pager waits nowhere and the queue pages the output.
int parse_queued_line(const char *line, parser_config_t *context, void *arg) {
    auto *session = static_cast<parser_session_t *>(arg);
    parser_pager_t *pager = session->pager;
    if ((session->settings.flags & PARSER_SESSION_HOLD_OUTPUT) == 0 ||
        pager == nullptr || pager->length < 2 || pager->terminal == 0 ||
        session->settings.tty_fd < 0)
        return parse_typed_line(line, context, arg);
    int length = pager->length;
    pager->length = 0;
    uint32_t start = session->output_length;
    int status = parse_typed_line(line, context, arg);
    pager->length = length;
    session->paging = length - 1;
    session_page_start(session, start);
    return status;
}

// After each line: its end character returns to the base mode.
void end_if_asked(void *arg) {
    auto *session = static_cast<parser_session_t *>(arg);
    if (session->settings.end_seen != 0) {
        session->settings.end_seen = 0;
        parser_session_end_mode(session);
    }
}

// One read through the editor's front end; the pager's keys only in the
// synchronous read, which alone pages.
int read_line(parser_session_t *session, int *new_line) {
    SessionScope scope(session);
    session_take_terminal(session);
    EditorFrontEnd hooks{};
    hooks.arg = session;
    hooks.parse = new_line != nullptr ? parse_queued_line : parse_typed_line;
    hooks.after = end_if_asked;
    if (session->pager != nullptr && new_line == nullptr) {
        hooks.keys_arg = session->pager;
        hooks.key_tree = pager_key_tree;
        hooks.more_help = pager_more_help;
    }
    return editor_run_front_end(&hooks, session->context, session->editor,
                                new_line);
}

}  // namespace

int parser_session_parse_line(parser_session_t *session, const char *line) {
    SessionScope scope(session);
    session->output_discarding = 0;  // a new command's output
    parser_config_t *context = session->context;
    const parser_mode_t *mode = session_top(session).mode;
    context->tree = mode->tree;
    int status = parser_parse_string(line, context, 0);
    if (!no_command(status))
        return status;
    const parser_mode_t *fallback = mode->fallback;
    for (int tries = 0; fallback != nullptr && fallback->tree != nullptr &&
                        tries < PARSER_SESSION_MODE_DEPTH;
         tries++, fallback = fallback->fallback) {
        int fallback_status = parse_in_fallback(session, fallback, line);
        if (fallback_answered(fallback_status))
            return fallback_status;
    }
    if (mode->fallback == nullptr)
        return status;
    // Every fallback failed too: the user sees the mode's own error, so the
    // context must describe the mode's attempt again (a match-only parse
    // stops where the first one did, and runs nothing).
    return parser_parse_string(line, context, 1);
}

void parser_session_set_pager(parser_session_t *session,
                              parser_pager_t *pager) {
    session->pager = pager;
    if (pager == nullptr)
        return;
    parser_pager_set_vector(pager, &session->settings.io);
    pager->command_parse = parse_session_line;
    pager->command_arg = session;
}

int parser_session_read_and_parse(parser_session_t *session) {
    return read_line(session, nullptr);
}

int parser_session_read_and_parse_async(parser_session_t *session,
                                        int *new_line) {
    if (session->paging == 0)
        return read_line(session, new_line);
    SessionScope scope(session);
    session_page_key(session, parser_getchar());
    return 0;
}
