// A session: its settings, the thread's current session, the mode stack,
// the prompt and the session's terminal.
// May call: the editor's terminal calls and the output services.

#include <stdio.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "cliparse.h"
#include "session/session_private.h"

void session_follow_mode(parser_session_t *session) {
    const parser_mode_t *mode = session_top(session).mode;
    session->context->tree = mode->tree;
    snprintf(session->prompt, sizeof session->prompt, "%s%s",
             session->host != nullptr ? session->host : "",
             mode->prompt != nullptr ? mode->prompt : "");
    if (session->editor != nullptr)
        session->editor->prompt = session->prompt;
}

int parser_session_init(parser_session_t *session, parser_config_t *context,
                        editor_config_t *editor, const parser_mode_t *base) {
    if (base == nullptr || base->tree == nullptr || context == nullptr)
        return -1;
    parser_session_settings_t &settings = session->settings;
    settings.io = parser_io;
    settings.debug_level = parser_debug_level;
    settings.log_cmds = parser_log_cmds;
    settings.tty_fd = -1;
    settings.end_char = 26;
    settings.end_seen = 0;
    settings.output_error = 0;
    settings.flags =
        PARSER_SESSION_SKIP_COMMENTS | PARSER_SESSION_TERMINAL_KEYS;
    settings.output_limit = PARSER_SESSION_OUTPUT_LIMIT;
    session->context = context;
    session->editor = editor;
    session->host = nullptr;
    session->user = nullptr;
    session->modes[0] = {base, nullptr};
    session->depth = 1;
    session->mode_changes = 0;
    session->pager = nullptr;
    session->output = nullptr;
    session->output_length = 0;
    session->output_size = 0;
    session->output_discarding = 0;
    session->output_discarded = 0;
    session->paging = 0;
    session_follow_mode(session);
    return 0;
}

bool session_comment_or_blank(const char *line) {
    while (*line == ' ' || *line == '\t')
        line++;
    return *line == '\0' || *line == '!' || *line == '#';
}

// The editor was set up from descriptor 0 (editor_init_config), which is
// not the session's terminal; a socket has no terminal settings, so it
// gets the usual keys, ^U to kill among them (descriptor 0's fallback
// would make ^W kill as well as erase a word).
void session_take_terminal(parser_session_t *session) {
    parser_session_settings_t &settings = session->settings;
    editor_config_t *editor = session->editor;
    if ((settings.flags & PARSER_SESSION_TERMINAL_KEYS) == 0 ||
        settings.tty_fd < 0 || editor == nullptr)
        return;
    settings.flags &= ~PARSER_SESSION_TERMINAL_KEYS;
    struct termios attrs;
    bool terminal =
        isatty(settings.tty_fd) != 0 && tcgetattr(settings.tty_fd, &attrs) == 0;
    struct stat status;
    if (!terminal && fstat(settings.tty_fd, &status) == 0 &&
        S_ISSOCK(status.st_mode))
        settings.flags |= PARSER_SESSION_CRLF;
    editor->backspace_key =
        static_cast<int8_t>(terminal ? attrs.c_cc[VERASE] : 127);
    editor->backspace2_key = editor->backspace_key == 8 ? 127 : 8;
    editor->word_erase_key =
        static_cast<int8_t>(terminal ? attrs.c_cc[VWERASE] : 23);
    editor->kill_key = static_cast<int8_t>(terminal ? attrs.c_cc[VKILL] : 21);
}

void parser_session_set_host(parser_session_t *session, const char *host) {
    session->host = host;
    session_follow_mode(session);
}

// The settings are the session's first member, so the thread's settings
// pointer is also its session.
parser_session_t *parser_session_activate(parser_session_t *session) {
    parser_session_t *previous = parser_session_current();
    session_output_switch(previous, session);
    base_set_current(session != nullptr ? &session->settings : nullptr);
    return previous;
}

parser_session_t *parser_session_current(void) {
    return reinterpret_cast<parser_session_t *>(base_current_settings);
}

int session_depth_of(const parser_session_t *session,
                     const parser_mode_t *mode) {
    for (int depth = session->depth; depth > 0; depth--) {
        if (session->modes[depth - 1].mode == mode)
            return depth;
    }
    return 0;
}

// A mode is entered above its parent: from deeper down the stack is first
// cut back to the parent, so exit always returns there.
int parser_session_enter_mode(parser_session_t *session,
                              const parser_mode_t *mode, void *value) {
    if (mode == nullptr || mode->tree == nullptr)
        return -1;
    int depth =
        mode->parent != nullptr ? session_depth_of(session, mode->parent) : 0;
    if (depth > 0)
        session->depth = depth;
    if (session->depth >= PARSER_SESSION_MODE_DEPTH)
        return -1;
    session->modes[session->depth++] = {mode, value};
    session->mode_changes++;
    session_follow_mode(session);
    return 0;
}

int parser_session_exit_mode(parser_session_t *session) {
    if (session->depth <= 1)
        return -1;
    session->depth--;
    session->mode_changes++;
    session_follow_mode(session);
    return 0;
}

// To the mode's `end` where the stack holds it, else to the base mode.
void parser_session_end_mode(parser_session_t *session) {
    const parser_mode_t *end = session_top(session).mode->end;
    int depth = end != nullptr ? session_depth_of(session, end) : 0;
    depth = depth > 0 ? depth : 1;
    if (session->depth > depth)
        session->mode_changes++;
    session->depth = depth;
    session_follow_mode(session);
}

const parser_mode_t *parser_session_mode(const parser_session_t *session) {
    return session_top(session).mode;
}

void *parser_session_mode_value(const parser_session_t *session) {
    return session_top(session).value;
}

// The actions do nothing outside a session.
void parser_session_enter_action(parser_config_t *, parser_results_t *,
                                 void *mode) {
    parser_session_t *session = parser_session_current();
    if (session != nullptr)
        parser_session_enter_mode(
            session, static_cast<const parser_mode_t *>(mode), nullptr);
}

void parser_session_exit_action(parser_config_t *, parser_results_t *, void *) {
    parser_session_t *session = parser_session_current();
    if (session != nullptr)
        parser_session_exit_mode(session);
}

void parser_session_end_action(parser_config_t *, parser_results_t *, void *) {
    parser_session_t *session = parser_session_current();
    if (session != nullptr)
        parser_session_end_mode(session);
}

// The editor's terminal calls act on the current session's terminal.
int parser_session_tty_raw(parser_session_t *session) {
    if (session->editor == nullptr)
        return -1;
    SessionScope scope(session);
    // Raw already: a second save would keep the raw state to give back.
    int rc =
        base_tty_raw_in_force() ? 0 : editor_save_tty_state(session->editor);
    if (rc == 0)
        rc = editor_set_tty_raw(session->editor);
    // The terminal turns its suspend character into a signal; with an end
    // character the session wants that key as a byte instead.
    if (rc != 0 || session->settings.end_char == 0)
        return rc;
    return base_tty_let_suspend_through(base_tty_fd());
}

int parser_session_tty_restore(parser_session_t *session) {
    if (session->editor == nullptr)
        return -1;
    SessionScope scope(session);
    return editor_restore_tty_state(session->editor);
}

int parser_session_set_screen(parser_session_t *session) {
    if (session->editor == nullptr)
        return -1;
    SessionScope scope(session);
    return editor_set_screen(session->editor);
}
