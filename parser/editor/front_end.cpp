// The read-and-parse front ends: one line read, logged and parsed.
// May call: the editor's read loops, the engine's driver and the output
// services.

#include <string.h>
#include <syslog.h>

#include "base/base_private.h"
#include "cliparse.h"
#include "editor/editor_private.h"

namespace {

void wire_context(parser_config_t *context, editor_config_t *editor) {
    context->error_hook = editor_show_error_caret;
    context->editor = editor;
    if (editor->history == nullptr)
        editor_history_create(editor);
}

int parse_string(const char *line, parser_config_t *context, void *) {
    return parser_parse_string(line, context, 0);
}

// Remembers the line and parses it unless the completion at Enter already
// reported an error; returns the status and whether it parsed.
int remember_and_parse(const char *line, parser_config_t *context,
                       editor_config_t *editor, editor_parse_fn *parse,
                       void *arg, bool *parsed) {
    editor_history_add_entry(editor, line);
    *parsed = false;
    if (editor->error_shown != 0) {
        editor->error_shown = 0;
        return PARSER_SUCCESS;
    }
    *parsed = true;
    int status = parse(line, context, arg);
    if (status == PARSER_SUCCESS)
        parser_printf("\n");
    else
        editor_show_parse_error(context);
    return status;
}

}  // namespace

int editor_read_and_parse_with(parser_config_t *context,
                               editor_config_t *editor, int *new_line,
                               editor_parse_fn *parse, void *arg) {
    wire_context(context, editor);
    char *line = new_line != nullptr
                     ? editor_readline_async(context, editor, new_line)
                     : editor_readline(context, editor);
    if (line == nullptr)
        return 0;
    bool parsed = false;
    int status = remember_and_parse(line, context, editor, parse, arg, &parsed);
    // Only the synchronous read logs; the line is the argument, never the
    // format.
    if (new_line == nullptr && parsed && status == PARSER_SUCCESS &&
        base_log_cmds() != 0 && context->word_count > 1)
        syslog(LOG_INFO, "ConsoleCmd: %s \n", line);
    return status;
}

int editor_read_and_parse(parser_config_t *context, editor_config_t *editor) {
    return editor_read_and_parse_with(context, editor, nullptr, parse_string,
                                      nullptr);
}

int editor_read_and_parse_async(parser_config_t *context,
                                editor_config_t *editor, int *new_line) {
    return editor_read_and_parse_with(context, editor, new_line, parse_string,
                                      nullptr);
}
