// The one read-and-parse front end: a line read, remembered, parsed with
// the hooks of the layer above (EditorFrontEnd) and logged.
// May call: the editor's read loops, the engine's driver and the output
// services.

#include <string.h>

#include "base/base_private.h"
#include "cliparse.h"
#include "editor/editor_private.h"

EditorFrontEnd editor_own_hooks;

namespace {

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

// The line remembered, parsed and its outcome reported; *parsed tells
// whether it was parsed (not when the completion at Enter reported an
// error).
int remember_and_parse(const char *line, parser_config_t *context,
                       editor_config_t *editor, const EditorFrontEnd *hooks,
                       bool *parsed) {
    if (!forget_refused(line, context, editor))
        editor_history_add_entry(editor, line);
    *parsed = false;
    if (editor->error_shown != 0) {
        editor->error_shown = 0;
        return PARSER_SUCCESS;
    }
    *parsed = true;
    int status = hooks->parse != nullptr
                     ? hooks->parse(line, context, hooks->arg)
                     : parser_parse_string(line, context, 0);
    if (status == PARSER_SUCCESS) {
        parser_printf("\n");
    } else {
        EditorRouterHelp style(editor);
        editor_show_parse_error(context);
    }
    return status;
}

// The switch in force: the current session's, else parser_log_cmds.
void log_command(const char *line, const parser_config_t *context, int status) {
    if (status == PARSER_SUCCESS && base_log_cmds() != 0 &&
        context->word_count > 1)
        base_log_console_line(line);
}

}  // namespace

int editor_run_front_end(const EditorFrontEnd *hooks, parser_config_t *context,
                         editor_config_t *editor, int *new_line) {
    context->error_hook = editor_show_error_caret;
    context->editor = editor;
    if (editor->history == nullptr)
        editor_history_create(editor);
    const BaseSink *outer =
        hooks->sink != nullptr ? base_set_sink(hooks->sink) : nullptr;
    char *line = new_line != nullptr
                     ? editor_read_key(context, editor, hooks, new_line)
                     : editor_read_line(context, editor, hooks);
    int status = 0;
    if (line != nullptr) {
        bool parsed = false;
        status = remember_and_parse(line, context, editor, hooks, &parsed);
        // Only the synchronous read logs.
        if (parsed && new_line == nullptr)
            log_command(line, context, status);
        if (hooks->after != nullptr)
            hooks->after(hooks->arg);
    }
    if (hooks->sink != nullptr)
        base_set_sink(outer);
    return status;
}

int editor_read_and_parse(parser_config_t *context, editor_config_t *editor) {
    return editor_run_front_end(&editor_own_hooks, context, editor, nullptr);
}

int editor_read_and_parse_async(parser_config_t *context,
                                editor_config_t *editor, int *new_line) {
    return editor_run_front_end(&editor_own_hooks, context, editor, new_line);
}
