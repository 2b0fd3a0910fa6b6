// Output services and platform: what every layer above may use.  Nothing
// here is exported; this header includes only the public one.
#ifndef CLIPARSE_BASE_PRIVATE_H
#define CLIPARSE_BASE_PRIVATE_H

#include "cliparse.h"

// The settings of the session current on this thread, or null, and the
// trace level in force there: the session's, else parser_debug_level.
// Initial-exec TLS, so a trace test costs one load from the thread pointer
// more than a plain global and no branch.  Set only through
// base_set_current.
extern thread_local parser_session_settings_t *base_current_settings
    __attribute__((tls_model("initial-exec")));
extern thread_local const int32_t *base_trace_level
    __attribute__((tls_model("initial-exec")));

void base_set_current(parser_session_settings_t *settings);

inline int32_t base_debug_level() { return *base_trace_level; }

// A trace line prints when the trace level is at least its threshold.
inline bool parser_trace(int threshold) {
    return base_debug_level() >= threshold;
}

// The text, or the empty text for null (messages print no "(null)").
inline const char *text_or_empty(const char *text) {
    return text != nullptr ? text : "";
}

// The console-command logging switch in force.
inline int32_t base_log_cmds() {
    const parser_session_settings_t *settings = base_current_settings;
    return settings != nullptr ? settings->log_cmds : parser_log_cmds;
}

// The terminal the editor's terminal calls act on: the current session's
// descriptor when it has one, else descriptor 0.
inline int base_tty_fd() {
    const parser_session_settings_t *settings = base_current_settings;
    return settings != nullptr && settings->tty_fd >= 0 ? settings->tty_fd : 0;
}

// Terminal operations on one descriptor, shared by the descriptor-0 calls
// and the session layer.
int base_tty_winsize(int fd, int *rows, int *columns);
int base_tty_save(int fd, struct termios *saved);
int base_tty_restore(int fd, const struct termios *saved);

#endif  // CLIPARSE_BASE_PRIVATE_H
