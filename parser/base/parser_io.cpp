// Library-wide settings and the I/O vector: the only way the library reads
// or writes characters.
// May call: libc only.

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>

#include "base/base_private.h"
#include "cliparse.h"

parser_io_vector_t parser_io;
int32_t parser_debug_level;
int32_t parser_fips_flag;
int32_t parser_log_cmds;

int parser_init(void) {
    parser_debug_level = 0;
    parser_set_fips_flag(0);
    return 0;
}

void parser_debug(parser_config_t * /*context*/, parser_results_t *results,
                  void * /*arg*/) {
    parser_debug_level = static_cast<int32_t>(
        static_cast<uint32_t>(results->entries[0].value.u64));
}

void parser_set_fips_flag(int flag) { parser_fips_flag = flag; }

int parser_get_fips_flag(void) { return parser_fips_flag; }

void parser_log_console_cmds(int on) { parser_log_cmds = on; }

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

// The sticky output error: the errno of the first failed write since the
// last clear, or 0.  Every write of the library passes through the two
// calls below, so this is the one place a failure is noted.
int output_error;

// Runs one write and notes its failure (a negative answer); errno is left
// as the write left it, or as it was before a write that did not set it.
template <typename Write>
int noted_write(Write write) {
    int saved = errno;
    errno = 0;
    int result = write();
    if (result < 0 && output_error == 0)
        output_error = errno != 0 ? errno : EIO;
    if (errno == 0)
        errno = saved;
    return result;
}

}  // namespace

int parser_output_error(void) { return output_error; }

int parser_clear_output_error(void) {
    int error = output_error;
    output_error = 0;
    return error;
}

bool base_output_closed() {
    return output_error == EPIPE || output_error == EBADF ||
           output_error == ECONNRESET;
}

// The hooks are looked up on every call, so a new vector takes effect at
// the next character.
int parser_getchar(void) {
    if (parser_io.io_getchar != nullptr)
        return parser_io.io_getchar();
    // A stop and continue under editor_catch_signals ends the wait for a
    // key with no character yet, rather than the end of input.
    if (tty_continued_before_input(stdin))
        return 0;
    int c = getc(stdin);
    if (c == EOF && tty_read_interrupted(stdin)) {
        clearerr(stdin);
        return 0;
    }
    return c;
}

int parser_putchar(int c) {
    return noted_write([c]() {
        if (parser_io.io_putchar != nullptr)
            return parser_io.io_putchar(c);
        return putc(c, stdout);
    });
}

int parser_vprintf(const char *format, va_list args) {
    return noted_write([format, args]() {
        if (parser_io.io_vprintf != nullptr)
            return parser_io.io_vprintf(format, args);
        return vprintf(format, args);
    });
}

int parser_printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = parser_vprintf(format, args);
    va_end(args);
    return n;
}
