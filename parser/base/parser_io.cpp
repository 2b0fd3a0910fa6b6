// Library-wide settings and the I/O vector: the only way the library reads
// or writes characters.
// May call: libc only.

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include "base/base_private.h"
#include "cliparse.h"

parser_io_vector_t parser_io;
int32_t parser_debug_level;
int32_t parser_fips_flag;
int32_t parser_log_cmds;

__thread parser_session_settings_t *base_current_settings
    __attribute__((tls_model("initial-exec")));
__thread const int32_t *base_trace_level
    __attribute__((tls_model("initial-exec"))) = &parser_debug_level;

void base_set_current(parser_session_settings_t *settings) {
    base_current_settings = settings;
    base_trace_level =
        settings != nullptr ? &settings->debug_level : &parser_debug_level;
}

int parser_init(void) {
    parser_debug_level = 0;
    parser_set_fips_flag(0);
    return 0;
}

// Inside a session the command sets that session's level, so one user's
// trace never reaches the others.
void parser_debug(parser_config_t * /*context*/, parser_results_t *results,
                  void * /*arg*/) {
    int32_t level = static_cast<int32_t>(
        static_cast<uint32_t>(results->entries[0].value.u64));
    parser_session_settings_t *settings = base_current_settings;
    if (settings != nullptr)
        settings->debug_level = level;
    else
        parser_debug_level = level;
}

void parser_set_fips_flag(int flag) { parser_fips_flag = flag; }

int parser_get_fips_flag(void) { return parser_fips_flag; }

// Like the trace level: inside a session the call sets that session's
// switch, so one user's choice never logs another's commands.
void parser_log_console_cmds(int on) {
    parser_session_settings_t *settings = base_current_settings;
    if (settings != nullptr)
        settings->log_cmds = on;
    else
        parser_log_cmds = on;
}

void parser_io_vector_set(const parser_io_vector_t *vector) {
    if (vector == nullptr) {
        parser_io.io_getchar = nullptr;
        parser_io.io_putchar = nullptr;
        parser_io.io_vprintf = nullptr;
        return;
    }
    parser_io.io_getchar = vector->io_getchar;
    parser_io.io_putchar = vector->io_putchar;
    parser_io.io_vprintf = vector->io_vprintf;
}

namespace {

// A session's null hooks fall back to its terminal descriptor.  A read
// that a signal interrupted is no key yet (as on standard input), not the
// end of the session's input; the writes are retried whole.
__thread const BaseSink *output_sink __attribute__((tls_model("initial-exec")));

int fd_getchar(int fd) {
    unsigned char c = 0;
    ssize_t n = read(fd, &c, 1);
    if (n == 1)
        return c;
    return n < 0 && errno == EINTR ? 0 : EOF;
}

// What no hook takes goes to the sink, else to the descriptor (fd >= 0),
// else to standard output: 0, or -1 on failure.
int terminal_write(int fd, const char *bytes, size_t count) {
    if (output_sink != nullptr)
        return output_sink->write(output_sink->arg, bytes, count) < 0 ? -1 : 0;
    if (fd >= 0)
        return base_write_all(fd, bytes, count);
    return fwrite(bytes, 1, count, stdout) == count ? 0 : -1;
}

int terminal_putchar(int fd, int c) {
    char byte = static_cast<char>(c);
    return terminal_write(fd, &byte, 1) < 0 ? EOF
                                            : static_cast<unsigned char>(byte);
}

CLIPARSE_PRINTF(2, 0)
int terminal_vprintf(int fd, const char *format, va_list args) {
    if (output_sink == nullptr && fd < 0)
        return vprintf(format, args);  // no heap block for a long text
    BaseText out;
    base_format(&out, format, args);
    int n = out.length;
    if (n > 0 && terminal_write(fd, out.text, static_cast<size_t>(n)) < 0)
        n = -1;
    base_release(&out);
    return n;
}

int session_getchar(parser_session_settings_t *settings) {
    const BaseSink *sink = output_sink;
    if (sink != nullptr && sink->flush != nullptr)
        sink->flush(sink->arg);
    int c = EOF;
    if (settings->io.io_getchar != nullptr)
        c = settings->io.io_getchar();
    else if (settings->tty_fd >= 0)
        c = fd_getchar(settings->tty_fd);
    else
        c = getc(stdin);
    // The session's end character ends the line like Enter and is noted.
    if (settings->end_char != 0 && c == settings->end_char) {
        settings->end_seen = 1;
        return '\r';
    }
    return c;
}

int session_putchar(const parser_session_settings_t *settings, int c) {
    if (settings->io.io_putchar != nullptr)
        return settings->io.io_putchar(c);
    return terminal_putchar(settings->tty_fd, c);
}

CLIPARSE_PRINTF(2, 0)
int session_vprintf(const parser_session_settings_t *settings,
                    const char *format, va_list args) {
    if (settings->io.io_vprintf != nullptr)
        return settings->io.io_vprintf(format, args);
    return terminal_vprintf(settings->tty_fd, format, args);
}

// The sticky output error: the errno of the first failed write since the
// last clear, or 0 -- the current session's, or the process's outside any
// session.  Every write of the library passes through the two calls below,
// so this is the one place a failure is noted.
int32_t process_output_error;

int32_t &output_error() {
    parser_session_settings_t *settings = base_current_settings;
    return settings != nullptr ? settings->output_error : process_output_error;
}

// Runs one write and notes its failure (a negative answer); errno is left
// as the write left it, or as it was before a write that did not set it.
template <typename Write>
int noted_write(Write write) {
    int saved = errno;
    errno = 0;
    int result = write();
    if (result < 0 && output_error() == 0)
        output_error() = errno != 0 ? errno : EIO;
    if (errno == 0)
        errno = saved;
    return result;
}

}  // namespace

const BaseSink *base_set_sink(const BaseSink *sink) {
    const BaseSink *previous = output_sink;
    output_sink = sink;
    return previous;
}

int parser_output_error(void) { return output_error(); }

int parser_clear_output_error(void) {
    int error = output_error();
    output_error() = 0;
    return error;
}

bool base_output_closed() {
    int error = output_error();
    return error == EPIPE || error == EBADF || error == ECONNRESET;
}

// The hooks are looked up on every call, so a new vector takes effect at
// the next character.
int parser_getchar(void) {
    if (base_current_settings != nullptr)
        return session_getchar(base_current_settings);
    if (parser_io.io_getchar != nullptr)
        return parser_io.io_getchar();
    // A stop and continue under editor_catch_signals ends the wait for a
    // key with no character yet, rather than the end of input.
    if (base_tty_continued_before_input(stdin))
        return 0;
    int c = getc(stdin);
    if (c == EOF && base_tty_read_interrupted(stdin)) {
        clearerr(stdin);
        return 0;
    }
    return c;
}

// Standard output keeps its own buffer, which the C library drops when a
// signal interrupts its write: no retry here could bring it back, so the
// library's own handlers restart the write instead (SA_RESTART,
// terminal.cpp).
int parser_putchar(int c) {
    return noted_write([c]() {
        if (base_current_settings != nullptr)
            return session_putchar(base_current_settings, c);
        if (parser_io.io_putchar != nullptr)
            return parser_io.io_putchar(c);
        return terminal_putchar(-1, c);
    });
}

int parser_vprintf(const char *format, va_list args) {
    return noted_write([format, args]() {
        if (base_current_settings != nullptr)
            return session_vprintf(base_current_settings, format, args);
        if (parser_io.io_vprintf != nullptr)
            return parser_io.io_vprintf(format, args);
        return terminal_vprintf(-1, format, args);
    });
}

int parser_printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = parser_vprintf(format, args);
    va_end(args);
    return n;
}
