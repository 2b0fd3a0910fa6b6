// Output services: the one error-message routine, through which every
// message passes, and the one low-memory notice (the help text table is
// help_table.cpp, the escaping of outside text that messages quote
// quoted_text.cpp).
// May call: the I/O vector and libc.

#include <stdarg.h>

#include "base/base_private.h"
#include "cliparse.h"

// Gives the hook its once-per-parse chance to mark the error, then prints
// the message and the newline that ends every message.
void parser_error(parser_config_t *context, const char *format, ...) {
    if (context->error_hook != nullptr && context->error_hook_done == 0)
        context->error_hook(context);
    va_list args;
    va_start(args, format);
    parser_vprintf(format, args);
    va_end(args);
    parser_putchar('\n');
}

void base_low_memory(const char *what) {
    parser_printf("XXX Little memory remains.  %s\n", what);
}
