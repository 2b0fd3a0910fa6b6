// Library-wide settings and the I/O vector: the only way the library reads
// or writes characters.
// May call: libc only.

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
    if (parser_io.io_putchar != nullptr)
        return parser_io.io_putchar(c);
    return putc(c, stdout);
}

int parser_vprintf(const char *format, va_list args) {
    if (parser_io.io_vprintf != nullptr)
        return parser_io.io_vprintf(format, args);
    return vprintf(format, args);
}

int parser_printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = parser_vprintf(format, args);
    va_end(args);
    return n;
}
