// The read-and-parse front ends: one line read, logged and parsed.
// May call: the editor's read loops, the engine's driver and the output
// services.

#include <string.h>

#include "base/base_private.h"
#include "cliparse.h"
#include "editor/editor_private.h"

namespace {

int parse_whole_line(const char *line, parser_config_t *context,
                     void * /*arg*/) {
    return parser_parse_string(line, context, 0);
}

// Whether the option keeps the line out of the history: the parse would
// refuse it in the tokenizer, which it reaches with this context and the
// whole line (a completion at Enter that reported an error has tokenised
// it already).  Known before the line is stored, so it evicts nothing.
bool forget_refused(const char *line, parser_config_t *context,
                    const editor_config_t *editor) {
    if (!editor_option(editor, EDITOR_OPT_FORGET_REFUSED))
        return false;
    if (editor->error_shown != 0)
        return context->status == PARSER_BAD_INPUT;
    return parser_convert_to_words(line, context) == PARSER_BAD_INPUT;
}

}  // namespace

void editor_wire_context(parser_config_t *context, editor_config_t *editor) {
    context->error_hook = editor_show_error_caret;
    context->editor = editor;
    if (editor->history == nullptr)
        editor_history_create(editor);
}

int editor_remember_and_parse(const char *line, parser_config_t *context,
                              editor_config_t *editor, bool *parsed,
                              editor_parse_fn parse, void *arg) {
    if (!forget_refused(line, context, editor))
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

// The switch in force: the current session's, else parser_log_cmds.
void editor_log_command(const char *line, const parser_config_t *context,
                        int status) {
    if (status == PARSER_SUCCESS && base_log_cmds() != 0 &&
        context->word_count > 1)
        parser_log_console_line(line);
}

int editor_read_and_parse(parser_config_t *context, editor_config_t *editor) {
    editor_wire_context(context, editor);
    char *line = editor_readline(context, editor);
    bool parsed = false;
    int status = editor_remember_and_parse(line, context, editor, &parsed,
                                           parse_whole_line, nullptr);
    if (parsed)
        editor_log_command(line, context, status);
    return status;
}

int editor_read_and_parse_async(parser_config_t *context,
                                editor_config_t *editor, int *new_line) {
    editor_wire_context(context, editor);
    char *line = editor_readline_async(context, editor, new_line);
    if (line == nullptr)
        return 0;
    bool parsed = false;
    return editor_remember_and_parse(line, context, editor, &parsed,
                                     parse_whole_line, nullptr);
}
