// Output services: the one error-message routine and the help text table,
// through which every message and help line passes.
// May call: the I/O vector and libc.

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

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

namespace {

void print_help_line(const char *syntax, const char *help) {
    parser_printf("    %-19s   %s\n", syntax, help);
}

// Releases collected lines without printing them.
void discard_help_lines(parser_config_t *context) {
    parser_help_line_t *line = context->help_list;
    while (line != nullptr) {
        parser_help_line_t *next = line->next;
        free(line);
        line = next;
    }
    context->help_list = nullptr;
}

}  // namespace

void parser_start_help_text(parser_config_t *context) {
    // Lines still collected from an unclosed listing are released, not lost.
    if (context->help_collecting != 0)
        discard_help_lines(context);
    context->help_collecting = 1;
    context->help_list = nullptr;
}

// Collected lines stay sorted by syntax text (byte order); equal texts keep
// their order of arrival.
void parser_display_help_text(const char *syntax, int /*reserved*/,
                              const char *help, parser_config_t *context) {
    if (context->help_collecting == 0) {
        print_help_line(syntax, help);
        return;
    }
    size_t syntax_len = strlen(syntax) + 1;
    size_t help_len = strlen(help) + 1;
    auto *line = static_cast<parser_help_line_t *>(
        malloc(sizeof(parser_help_line_t) + syntax_len + help_len));
    if (line == nullptr) {
        parser_printf("XXX Little memory remains.  Help string discarded.\n");
        return;
    }
    memcpy(line->syntax, syntax, syntax_len);
    line->help = line->syntax + syntax_len;
    memcpy(line->help, help, help_len);
    parser_help_line_t **place = &context->help_list;
    while (*place != nullptr && strcmp((*place)->syntax, syntax) <= 0)
        place = &(*place)->next;
    line->next = *place;
    *place = line;
}

void parser_stop_help_text(parser_config_t *context) {
    if (context->help_collecting == 0)
        return;
    parser_help_line_t *line = context->help_list;
    while (line != nullptr) {
        parser_help_line_t *next = line->next;
        print_help_line(line->syntax, line->help);
        free(line);
        line = next;
    }
    context->help_collecting = 0;
    context->help_list = nullptr;
}
