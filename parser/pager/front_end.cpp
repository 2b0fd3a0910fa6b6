// The pager's front ends: a line split at its first lone "|" into the
// command, parsed against the client's grammar while its output goes
// through the pager, and the filters, parsed against the filter grammar.
// While the editor reads the line, the front end's key hooks let '?' and
// TAB after a "|" work on the filter grammar and add "|" to the help after
// a complete command.
// May call: the editor, help, the engine and the output services.

#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "editor/editor_private.h"
#include "pager/pager_private.h"

namespace {

int discard_command() {
    base_low_memory("Command discarded.");
    return PARSER_RESULT_ERROR;
}

// Error hook of a filter parse: the command's own hook, with the place of
// the error moved from the filters' text to the whole line.
void filter_error_hook(parser_config_t *context) {
    auto *parse = reinterpret_cast<PagerFilterParse *>(context);
    parser_config_t *command = parse->command;
    context->error_hook_done = 1;
    if (command->error_hook == nullptr || command->error_hook_done != 0)
        return;
    command->stop_offset = context->stop_offset + parse->base;
    command->error_hook(command);
}

// Parses the filters that start at the pipe word and puts them on the
// pager; the status, with the message of a failure already shown.
int parse_filters(parser_pager_t *pager, const char *filters, int base,
                  parser_config_t *command) {
    PagerFilterParse parse{};
    parser_init_config(&parse.context);
    size_t size = strlen(filters) + 3;
    parse.context.buffer = static_cast<char *>(malloc(size));
    if (parse.context.buffer == nullptr)
        return discard_command();
    parse.context.buffer_size = static_cast<uint32_t>(size);
    parse.context.level = command->level;
    parse.context.tree = &pager_filter_tree;
    parse.context.error_hook = filter_error_hook;
    parse.pager = pager;
    parse.command = command;
    parse.base = base;
    command->error_hook_done = 0;  // the caret is this line's
    int status = parser_parse_string(filters, &parse.context, 0);
    // The driver's own refusal when the block is full says nothing.
    if (status == PARSER_RESULT_ERROR && parse.context.error_text != nullptr &&
        strcmp(parse.context.error_text, "Results memory is full.") == 0) {
        parser_error(&parse.context, "Too many filters.\n");
        pager_clear_filters(pager);
    } else if (status != PARSER_SUCCESS) {
        editor_show_parse_error(&parse.context);
        pager_clear_filters(pager);
    }
    base_free_wiped(parse.context.buffer, size);  // the filters' words
    return status;
}

// Where the command ends: the offset of the first lone "|" (the length of
// the line when there is none).
size_t command_length(const char *line, parser_config_t *context) {
    size_t length = strlen(line);
    if (parser_convert_to_words(line, context) != PARSER_SUCCESS)
        return length;  // the command's parse reports it
    int pipe = pager_pipe_word(context, line);
    return pipe < 0 ? length : context->word_offsets[pipe];
}

}  // namespace

const char pager_filters_refused[] = "Output filters refused";

// The command with its output through the pager; a failed filter parse
// runs nothing and leaves the context's status 5, which the reporting that
// follows shows no message for (the filter parse showed its own).
int pager_parse_command_line(const char *line, parser_config_t *context,
                             void *arg) {
    auto *pager = static_cast<parser_pager_t *>(arg);
    size_t length = command_length(line, context);
    auto *command = static_cast<char *>(malloc(length + 1));
    int status = PARSER_SUCCESS;
    if (command == nullptr) {
        status = discard_command();
    } else {
        memcpy(command, line, length);
        command[length] = '\0';
    }
    if (status == PARSER_SUCCESS && line[length] != '\0')
        status = parse_filters(pager, line + length, static_cast<int>(length),
                               context);
    if (status == PARSER_SUCCESS) {
        parser_pager_begin(pager);
        status =
            pager->command_parse != nullptr
                ? pager->command_parse(command, context, pager->command_arg)
                : parser_parse_string(command, context, 0);
        if (status != PARSER_SUCCESS)
            pager_clear_filters(pager);  // no count for a failed command
        parser_pager_end(pager);
    } else {
        context->status = PARSER_RESULT_ERROR;
        context->error_text = pager_filters_refused;
    }
    base_free_text(command);
    return status;
}

namespace {

// Whether a lone "|", outside quotes as the tokenizer reads them, stands
// before the cursor: the word pager_pipe_word takes for the first filter.
bool pipe_before_cursor(const editor_config_t *editor) {
    const char *line = editor->line;
    bool quoted = false;
    for (int i = 0; i < editor->cursor;) {
        if (line[i] == '|' && !quoted && (i == 0 || line[i - 1] == ' ') &&
            (i + 1 >= editor->line_len || line[i + 1] == ' '))
            return true;
        i += engine_quote_step(line + i, &quoted);
    }
    return false;
}

bool lists_end_of_line(const parser_help_line_t *line) {
    for (; line != nullptr; line = line->next)
        if (strcmp(line->syntax, "<carriage return>") == 0)
            return true;
    return false;
}

}  // namespace

const parser_tree_t *pager_key_tree(void * /*pager*/,
                                    const editor_config_t *editor) {
    return editor->in_quotes == 0 && pipe_before_cursor(editor)
               ? &pager_line_tree
               : nullptr;
}

// After a complete word at the end of a line without filters (whose keys
// have the client's grammar), "|" joins the choices where the command may
// end.
void pager_more_help(void * /*pager*/, parser_config_t *context) {
    const editor_config_t *editor = context->editor;
    if (context->tree != &pager_line_tree && editor->line_len != 0 &&
        editor->cursor == editor->line_len &&
        editor->line[editor->line_len - 1] == ' ' &&
        lists_end_of_line(context->help_list))
        parser_display_help_text("|", 0, kPagerPipeHelp, context);
}

int parser_pager_read_and_parse(parser_pager_t *pager, parser_config_t *context,
                                editor_config_t *editor) {
    EditorFrontEnd hooks{};
    hooks.arg = pager;
    hooks.keys_arg = pager;
    hooks.key_tree = pager_key_tree;
    hooks.more_help = pager_more_help;
    hooks.parse = pager_parse_command_line;
    return editor_run_front_end(&hooks, context, editor, nullptr);
}

int parser_pager_parse_line(parser_pager_t *pager, const char *line,
                            parser_config_t *context) {
    int status = pager_parse_command_line(line, context, pager);
    if (status != PARSER_SUCCESS)
        editor_show_parse_error(context);
    return status;
}
