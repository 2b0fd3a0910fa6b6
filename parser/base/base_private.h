// Output services and platform: what every layer above may use.  Nothing
// here is exported; this header includes only the public one.
#ifndef CLIPARSE_BASE_PRIVATE_H
#define CLIPARSE_BASE_PRIVATE_H

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>

#include "cliparse.h"

// The settings of the session current on this thread, or null, and the
// trace level in force there: the session's, else parser_debug_level.
// Initial-exec TLS, so a trace test costs one load from the thread pointer
// more than a plain global and no branch; __thread, whose initialisation is
// constant, so that no file reaching them tests for and calls a wrapper
// that would initialise them.  Set only through base_set_current.
extern __thread parser_session_settings_t *base_current_settings
    __attribute__((tls_model("initial-exec")));
extern __thread const int32_t *base_trace_level
    __attribute__((tls_model("initial-exec")));

void base_set_current(parser_session_settings_t *settings);

// Where output goes that no I/O hook takes, instead of a session's
// terminal descriptor or standard output: the sink of a front end's hook
// record while it reads and parses a line, or a current session's queue.
// write takes the bytes (it may keep them for later) and gives count, or
// -1 with errno; flush (may be null) runs before each key is read, so that
// what waits shows before the wait.  One per thread,
// as the current session is; set through base_set_sink, which gives back
// the sink in force before (null: none).
struct BaseSink {
    int (*write)(void *arg, const char *bytes, size_t count);
    void *arg;
    void (*flush)(void *arg);
};
const BaseSink *base_set_sink(const BaseSink *sink);

// The notice of an allocation that failed, which names what was given up
// ("Command discarded."): one warning text for every such notice.
__attribute__((cold)) void base_low_memory(const char *what);

inline int32_t base_debug_level() { return *base_trace_level; }

// A trace line prints when the trace level is at least its threshold.
inline bool base_trace(int threshold) {
    return base_debug_level() >= threshold;
}

// The same test on a path instantiated twice: traced, taken when any trace
// is on (base_trace(1)), and quiet, which tests nothing.
template <bool kTraced>
inline bool base_trace_on(int threshold) {
    return kTraced && base_trace(threshold);
}

// The help table's batch.  While a library walk calls a node type's own
// display_help, which runs nothing of the client's, base_help_batch_begin lets
// the context's collected lines wait in a batch of the thread's instead of
// each being sorted into the chain on arrival; base_help_batch_flush sorts the
// waiting lines in at once (stably: ties keep their arrival order).  A walk
// flushes before it calls any client function (another display_help, an
// expand, a generator, the output) and before it returns, so the chain is
// sorted and complete whenever client code runs.  Nothing waits while a
// trace is on.
void base_help_batch_begin(parser_config_t *context);
void base_help_batch_flush();

// The help listings of this thread look like a router's while it is set
// (EDITOR_OPT_ROUTER_HELP: the editor sets it around its listings): the
// number types show their range, the end of line base_router_eol, and the
// table closes a listing in router order with a column as wide as its
// longest syntax.  The listing's own sort and batch are untouched; the
// sorted chain is sorted again as it is printed.
extern __thread bool base_router_help
    __attribute__((tls_model("initial-exec")));
constexpr const char *base_router_eol = "<cr>";

// Sends an accepted console line to the system log: by syslog(3), or by
// the non-blocking sender when the client turned it on.
void base_log_console_line(const char *line);

// Test seam: the socket the non-blocking sender writes to (null: /dev/log).
void base_log_set_socket_path(const char *path);

// Signals (editor_catch_signals): the raw attributes applied are noted
// (null once the terminal is restored) so that a continued process gets
// them back; a continue is noted once for the read loops to redraw; and a
// read of the stream that a caught signal interrupted is told from the end
// of input.
void base_tty_note_raw(const struct termios *applied);
bool base_tty_take_resumed();
bool base_tty_read_interrupted(FILE *stream);
// Waits for input on the stream's descriptor when the stream holds none;
// true when a continue came first (or interrupted the wait).
bool base_tty_continued_before_input(FILE *stream);

// The text, or the empty text for null (messages print no "(null)").
inline const char *base_text_or_empty(const char *text) {
    return text != nullptr ? text : "";
}

// Outside text quoted in a message or a help line (a word, an error text a
// node set, a command file's name or line, a filter's expression, a
// generated keyword): a control byte in it would steer the operator's
// terminal (retitle, clear or recolour it), so each is shown as \xHH, two
// lower-case hex digits: the bytes below 0x20, DEL, and 0x80 to 0x9f where
// they do not continue a UTF-8 character, and the two bytes of a UTF-8
// encoded C1 control (U+0080 to U+009F).  Other UTF-8 characters stay
// whole, and printable text is passed on as it is, without a copy.  An
// escaped text too long for the room is cut, ending in "...".  Null reads
// as the empty text.
class BaseQuotedText {
public:
    explicit BaseQuotedText(const char *text);
    BaseQuotedText(const BaseQuotedText &) = delete;
    BaseQuotedText &operator=(const BaseQuotedText &) = delete;
    [[nodiscard]] const char *c_str() const { return text_; }

private:
    const char *text_;
    char room_[256];
};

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

// The terminal (terminal.cpp).  The window size of one descriptor, shared
// by the descriptor-0 call and the editor's and pager's session-aware ones.
int base_tty_winsize(int fd, int *rows, int *columns);
// A control character of the terminal on descriptor 0 (VINTR, VERASE,
// ...), or the fallback without one.
int base_tty_control_char(int index, int fallback);
// Raw mode on the current terminal (base_tty_fd), without ISIG too when
// no_signals; 0 without a terminal.
int base_tty_raw(bool no_signals);
// True while raw mode is in force on the current terminal: a read inside it
// (a session's, raw for its whole run) must not save the terminal again,
// or what is given back at the end would be raw mode, not the state the
// process found.
bool base_tty_raw_in_force();
// The terminal's suspend character switched off, so that the key arrives
// as a byte; 0 without a terminal.
int base_tty_let_suspend_through(int fd);

// True when the sticky output error says the output is gone for good (a
// closed pipe or socket, a closed descriptor): the editor then ends its
// read as at the end of input.
bool base_output_closed();

// Line text (a typed line, a copy of it, output that may echo it) is
// wiped before its memory is freed, so that a secret on the line does not
// stay readable in the heap; the wipe is one the compiler cannot drop.
inline void base_wipe(void *data, size_t size) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 25)
    explicit_bzero(data, size);
#else
    // Stores through a volatile pointer are never dropped as dead.
    volatile unsigned char *p = static_cast<volatile unsigned char *>(data);
    while (size-- > 0)
        *p++ = 0;
#endif
}
void base_free_wiped(void *block, size_t size);  // null: nothing
void base_free_text(char *text);  // a NUL-terminated text, or null
// A block holding `used` bytes of text moved to a new one of `size` bytes,
// the old one wiped and freed; null when memory is short (the old block
// then stays as it was).
void *base_grow_wiped(void *block, size_t used, size_t size);

// A system call made again while a signal interrupted it: a handler
// without SA_RESTART (a client's) makes a blocked write or terminal change
// fail with EINTR, having done nothing.
template <typename Call>
inline auto base_restarting(Call call) -> decltype(call()) {
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// Writes all of data, again after an interrupted call and on from where a
// short write stopped: 0, or -1 with errno.  Async-signal-safe.
int base_write_all(int fd, const void *data, size_t size);
// tcsetattr(fd, TCSANOW, attrs), again when interrupted.
int base_set_tty(int fd, const struct termios *attrs);

// Formatted text: in `small`, or in a heap block when longer (or the first
// 255 bytes when memory is short); base_release wipes and frees that block.
struct BaseText {
    char small[256];
    char *text;
    int length;  // negative when the format failed
};
CLIPARSE_PRINTF(2, 0)
void base_format(BaseText *out, const char *format, va_list args);
void base_release(BaseText *out);

#endif  // CLIPARSE_BASE_PRIVATE_H
