// Help, listing and errors: the one error-message routine, the help text
// table, the help for a level, the expansion listing and the simple front
// end.
#include <stdarg.h>

#include "cliparse.h"
#include "parser_private.h"

/* ------------------------------------------------------------------------
 * Error reporting
 * ------------------------------------------------------------------------ */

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
