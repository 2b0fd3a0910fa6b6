// Completion and listing in the editor: the completion and help keys and
// the error messages of a failed line.
// May call: the editor's primitives, help, the engine and the output services.

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "cliparse.h"
#include "editor/editor_private.h"

namespace {

char separator_of(const editor_config_t *editor) {
    return editor->dot_mode == 1 ? '.' : ' ';
}

bool trims(char c, const editor_config_t *editor) {
    return c == ' ' || (editor->dot_mode == 1 && c == '.');
}

int word_length(const parser_config_t *context) {
    return context->word != nullptr ? static_cast<int>(strlen(context->word))
                                    : 0;
}

// After a completion or a listing the row comes back under the output:
// after the word where the parse stopped when an error was reported.
void redraw_after(int reported, parser_config_t *context,
                  editor_config_t *editor) {
    if (reported == 1)
        editor_move_to(context->stop_offset + word_length(context), editor);
    else
        editor_move_to(editor->cursor, editor);
}

// The tokenizer refused the line: its message, and the row again.
int report_tokenizer_refusal(parser_config_t *context,
                             editor_config_t *editor) {
    parser_error(context, "%s", BaseQuotedText(context->error_text).c_str());
    editor_scroll_display(0, editor);
    return 0;
}

// End index of the word at the cursor.
int word_end(const editor_config_t *editor) {
    char sep = separator_of(editor);
    int end = editor->cursor;
    while (editor->line[end] != sep && editor->line[end] != '\0')
        end++;
    return end;
}

// The word before `end` tokenised and matched up to itself (or, without
// match_last, up to the word before it), storing nothing; returns the
// parse's status.
int tokenize_up_to(int end, parser_config_t *context, editor_config_t *editor,
                   bool match_last, bool *refused) {
    char saved = editor->line[end];
    editor->line[end] = '\0';
    int rc = parser_convert_to_words(editor->line, context);
    editor->line[end] = saved;
    *refused = rc != PARSER_SUCCESS;
    if (*refused)
        return rc;
    if (!match_last)
        return engine_parse_before_last_word(context);
    return parser_parse_words(context, 1, context->word_count - 1);
}

// Counts the candidates for the word where the parse stopped; a single one
// is typed in with a separator, and true returned.
bool complete_single(int end, parser_config_t *context, editor_config_t *editor,
                     int *match, int *possible) {
    int no_match = 0;
    const parser_node_t *single =
        parser_count_expansions(context->word, context->stop_level, context,
                                &no_match, match, possible);
    if (single == nullptr)
        return false;
    int kind = PARSER_MATCH_NONE;
    const char *text =
        parser_expand_node(context->word, single, context, &kind);
    if (text != nullptr)
        editor_simulate_expansion(text, end, context, editor,
                                  editor->in_parens == 0);
    return true;
}

// Without a trace, a word that one node completes costs one walk of its
// level: the words before it are matched and it is only counted.  Any
// other outcome (and a dynamic level, whose callbacks see the word matched
// first) takes the way through matching the word too.
bool completed_in_one_walk(int end, parser_config_t *context,
                           editor_config_t *editor) {
    if (base_trace(1))
        return false;
    bool refused = false;
    tokenize_up_to(end, context, editor, false, &refused);
    if (refused || context->stop_index + 1 != context->word_count - 1 ||
        context->stop_level == nullptr ||
        context->stop_level->type == PARSER_NODE_DYNAMIC)
        return false;
    int match = 0, possible = 0;
    return complete_single(end, context, editor, &match, &possible);
}

// Several candidates: the longest text they share is typed in, when there
// is one.
int complete_common_prefix(int end, parser_config_t *context,
                           editor_config_t *editor) {
    char prefix[80];
    if (parser_expand_maximal(context->word, context->stop_level, context,
                              prefix, sizeof prefix) == nullptr)
        return 1;
    editor_simulate_expansion(prefix, end, context, editor, 0);
    return 0;
}

}  // namespace

int editor_in_middle_of_word(int pos, editor_config_t *editor) {
    if (editor->line_len == 0)
        return 0;
    char sep = separator_of(editor);
    char c = editor->line[pos];
    if (c != sep && c != '\0')
        return 1;
    return pos > 0 && editor->line[pos - 1] != sep ? 1 : 0;
}

// Removes separators after the cursor from the end of the line; returns
// how many went.  Position 0 is never removed.
int editor_trim_line(editor_config_t *editor) {
    int removed = 0;
    if (editor->line_len <= 1 || editor->cursor == editor->line_len)
        return 0;
    while (editor->line_len - 1 >= editor->cursor && editor->line_len - 1 > 0 &&
           trims(editor->line[editor->line_len - 1], editor)) {
        editor->line_len--;
        editor->line[editor->line_len] = '\0';
        removed++;
    }
    if (editor->cursor > editor->line_len)
        editor->cursor = editor->line_len;
    return removed;
}

// Text the row could not show as it is (a callback's control bytes) is
// refused with the bell.  A completion that differs from the typed
// characters (an expand answering another spelling) replaces them; one
// that differs only in letter case does so with EDITOR_OPT_COMPLETE_CASE.
// A completion the typed word already holds adds nothing.
void editor_simulate_expansion(const char *text, int end,
                               parser_config_t *context,
                               editor_config_t *editor, int add_separator) {
    if (BaseQuotedText(text).c_str() != text) {
        editor_beep(0);
        return;
    }
    while (editor->cursor < end)
        editor_step_cursor_to(editor->cursor + 1, editor);
    int typed = end - context->stop_offset;
    if (typed < 0)
        typed = 0;
    const char *word = editor->line + end - typed;
    const char *rest = text;  // what is typed in: past the typed part
    for (int i = 0; i < typed && *rest != '\0'; i++, rest++) {
        // A pair of bytes compared in the locale's letter case, as the
        // keyword rule does (through strcasecmp, not an inline tolower).
        const char pair[4] = {*rest, '\0', word[i], '\0'};
        if (*rest != word[i] &&
            (strcasecmp(pair, pair + 2) != 0 ||
             editor_option(editor, EDITOR_OPT_COMPLETE_CASE))) {
            editor_erase_before(typed, editor);
            rest = text;
            break;
        }
    }
    for (; *rest != '\0'; rest++)
        editor_insert_char(static_cast<unsigned char>(*rest), editor);
    char sep = separator_of(editor);
    if (add_separator != 0 && editor->line[editor->cursor] != sep)
        editor_insert_char(sep, editor);
}

// Completes the word at the cursor: a single candidate is typed in with a
// separator, a possible one is listed, several share their common prefix;
// anything else is reported.  Returns 1 when an error was reported.
int editor_handle_expansion(parser_config_t *context, editor_config_t *editor,
                            int /*flag*/) {
    editor_trim_line(editor);
    int end = word_end(editor);
    if (completed_in_one_walk(end, context, editor))
        return 0;
    bool refused = false;
    int status = tokenize_up_to(end, context, editor, true, &refused);
    if (refused)
        return report_tokenizer_refusal(context, editor);
    if (context->stop_index + 1 != context->word_count - 1) {
        editor_show_parse_error(context);
        return status != PARSER_SUCCESS ? 1 : 0;
    }
    int match = 0, possible = 0;
    if (complete_single(end, context, editor, &match, &possible))
        return 0;
    if (match == 1 || (match == 0 && possible != 0)) {
        parser_display_expansions(context->word, context->stop_level, context,
                                  1);
        return 0;
    }
    editor_show_parse_error(context);
    if (match < 2)
        return 1;
    return complete_common_prefix(end, context, editor);
}

namespace {

// Lists what may follow the line: the candidates for a partial last word,
// or the help of the next level after a complete one, with the lines more
// adds.  Returns 1 when an error was reported.
int list_expansions(parser_config_t *context, editor_config_t *editor,
                    HelpMoreFn more, void *arg) {
    editor_trim_line(editor);
    if (parser_convert_to_words(editor->line, context) != PARSER_SUCCESS)
        return report_tokenizer_refusal(context, editor);
    bool partial = editor_in_middle_of_word(editor->line_len, editor) == 1;
    int limit = partial ? context->word_count - 1 : context->word_count;
    parser_parse_words(context, 1, limit);
    if (limit > context->stop_index + 1) {
        editor_show_parse_error(context);
        return 1;
    }
    if (partial) {
        if (parser_display_expansions(context->word, context->stop_level,
                                      context, 0) == 0 &&
            parser_display_expansions(context->word, context->stop_level,
                                      context, 1) == 0) {
            editor_show_syntax_error(context);
            return 1;
        }
        return 0;
    }
    parser_putchar('\n');
    help_display_level(context->stop_level, context, more, arg);
    parser_putchar('\n');
    return 0;
}

}  // namespace

int editor_list_expansions(parser_config_t *context, editor_config_t *editor) {
    return list_expansions(context, editor, nullptr, nullptr);
}

void editor_complete_key(parser_config_t *context, editor_config_t *editor,
                         int flag, int redraw) {
    if (editor_in_middle_of_word(editor->cursor, editor) == 0) {
        editor_beep(0);
        return;
    }
    int reported = editor_handle_expansion(context, editor, flag);
    if (redraw == 1)
        redraw_after(reported, context, editor);
}

void editor_help_key(parser_config_t *context, editor_config_t *editor,
                     HelpMoreFn more, void *arg) {
    redraw_after(list_expansions(context, editor, more, arg), context, editor);
}

// The message for a parse status; texts that already end with a full stop
// (the tokenizer's) get no second one.
void editor_show_parse_error(parser_config_t *context) {
    BaseQuotedText quoted_word(context->word);
    BaseQuotedText quoted_text(context->error_text);
    const char *word = quoted_word.c_str();
    const char *text = quoted_text.c_str();
    size_t length = strlen(text);
    switch (context->status) {
    case PARSER_SUCCESS:
    case PARSER_RESULT_ERROR:
        break;
    case PARSER_AMBIGUOUS:
        parser_error(context, "'%s' is ambiguous.  Possible choices:", word);
        parser_display_expansions(context->word, context->stop_level, context,
                                  0);
        break;
    case PARSER_SYNTAX_ERROR:
        editor_show_syntax_error(context);
        break;
    case PARSER_INCOMPLETE:
        parser_error(context, "%s.\n", text);
        break;
    case PARSER_BAD_INPUT:
        if (length > 0 && text[length - 1] == '.')
            parser_error(context, "%s\n", text);
        else
            parser_error(context, "%s.\n", text);
        break;
    default:
        parser_error(context, "%s at '%s'\n", text, word);
        break;
    }
}

void editor_show_syntax_error(parser_config_t *context) {
    if (context->word != nullptr)
        parser_error(context, "Syntax error%s%s%s.\n", " at `",
                     BaseQuotedText(context->word).c_str(), "'");
    else
        parser_error(context, "Syntax error%s%s%s.\n", "", "", "");
}
