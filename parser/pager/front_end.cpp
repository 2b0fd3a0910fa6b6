// The pager's front ends: a line split at its first lone "|" into the
// command, parsed against the client's grammar while its output goes
// through the pager, and the filters, parsed against the filter grammar.
// While the editor reads the line, a key hook lets '?' and TAB after a "|"
// work on the filter grammar and adds "|" to the help after a complete
// command.
// May call: the editor, help, the engine and the output services.

#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "editor/editor_private.h"
#include "pager/pager_private.h"

namespace {

int discard_command() {
    parser_printf("XXX Little memory remains.  Command discarded.\n");
    return PARSER_RESULT_ERROR;
}

// Error hook of a filter parse: the command's own hook, with the place of
// the error moved from the filters' text to the whole line.
void filter_error_hook(parser_config_t *context) {
    auto *parse = reinterpret_cast<pager_filter_parse *>(context);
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
    pager_filter_parse parse{};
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

// The editor's line while it is read, and what the key hook changed.
struct line_read {
    parser_config_t *context;
    editor_config_t *editor;
    parser_io_vector_t *hooked;  // the vector holding the key hook
    parser_io_vector_t vector;   // what it held before
    const parser_tree_t *tree;   // the client's grammar
    line_read *outer;
};
PAGER_THREAD_LOCAL line_read *current_read;  // the hooks take no argument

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

// '?' after a complete word at the end of the line: the editor's listing of
// the level, with "|" among the choices where the command may end.  False
// leaves the key to the editor (also for every error it reports).
bool help_with_pipe(parser_config_t *context, editor_config_t *editor) {
    if (editor->line_len == 0 || editor->cursor != editor->line_len ||
        editor->line[editor->line_len - 1] != ' ')
        return false;
    if (parser_convert_to_words(editor->line, context) != PARSER_SUCCESS)
        return false;
    int limit = context->word_count;
    parser_parse_words(context, 1, limit);
    const parser_node_t *level = context->stop_level;
    if (limit > context->stop_index + 1 || level == nullptr)
        return false;
    parser_putchar('\n');
    parser_start_help_text(context);
    if (level->type == PARSER_NODE_DYNAMIC)
        display_node_help(level, context);
    else
        list_level_help(level, context);
    if (lists_end_of_line(context->help_list))
        parser_display_help_text("|", 0, kPagerPipeHelp, context);
    parser_stop_help_text(context);
    parser_putchar('\n');
    editor_move_to(editor->cursor, editor);
    return true;
}

// A key the hook answers itself (true), or leaves to the editor: after a
// "|" the completion, help and Enter keys see the filter grammar.
bool take_key(line_read *read, int c) {
    editor_config_t *editor = read->editor;
    if (editor->in_quotes != 0)
        return false;
    bool help = editor_key_is(c, editor->help_key);
    if (pipe_before_cursor(editor)) {
        if (help || editor_key_is(c, editor->complete_key) || c == '\r' ||
            c == '\n')
            read->context->tree = &pager_line_tree;
        return false;
    }
    return help && help_with_pipe(read->context, editor);
}

void install_key_hook(line_read *read);

int key_hook() {
    line_read *read = current_read;
    // Back to the client's grammar after a key the filters had; a grammar
    // the client set meanwhile (a hook ending a mode) is the client's now.
    if (read->context->tree == &pager_line_tree)
        read->context->tree = read->tree;
    else
        read->tree = read->context->tree;
    *read->hooked = read->vector;
    int c = parser_getchar();
    while (take_key(read, c)) {
        // Between keys, as the editor's own read loop does.
        if (read->editor->idle_hook != nullptr)
            read->editor->idle_hook();
        c = parser_getchar();
    }
    install_key_hook(read);
    return c;
}

void install_key_hook(line_read *read) {
    *read->hooked = read->vector;
    read->hooked->io_getchar = key_hook;
}

}  // namespace

int parser_pager_read_and_parse(parser_pager_t *pager, parser_config_t *context,
                                editor_config_t *editor) {
    editor_wire_context(context, editor);
    line_read read{context,        editor,        pager->vector,
                   *pager->vector, context->tree, current_read};
    current_read = &read;
    install_key_hook(&read);
    char *line = editor_readline(context, editor);
    *read.hooked = read.vector;
    if (context->tree == &pager_line_tree)
        context->tree = read.tree;
    current_read = read.outer;
    bool parsed = false;
    int status = editor_remember_and_parse(line, context, editor, &parsed,
                                           pager_parse_command_line, pager);
    if (parsed)
        editor_log_command(line, context, status);
    return status;
}

int parser_pager_parse_line(parser_pager_t *pager, const char *line,
                            parser_config_t *context) {
    int status = pager_parse_command_line(line, context, pager);
    if (status != PARSER_SUCCESS)
        editor_show_parse_error(context);
    return status;
}
