// The editing keys, their dispatch table and the two read loops.
// May call: the editor's other files and the output services.

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>

#include "cliparse.h"
#include "editor/editor_private.h"

namespace {

bool is_space_or_end(char c) { return c == ' ' || c == '\0'; }

// Start of the word before the cursor: the separators between the cursor
// and the word go with it, the separator before the word stays.
int word_start_before_cursor(const editor_config_t *editor) {
    int q = editor->cursor - 1;
    while (q > 0 && is_space_or_end(editor->line[q]))
        q--;
    while (q > 0 && !is_space_or_end(editor->line[q]))
        q--;
    return is_space_or_end(editor->line[q]) ? q + 1 : q;
}

// Cuts the line at index `at` and redraws with the cursor there; the flags
// follow what is left of the line.
void cut_line(editor_config_t *editor, int at) {
    editor->line_len = at;
    editor->line[at] = '\0';
    editor_recompute_flags(editor);
    editor_move_to(at, editor);
}

// In dot mode a parenthesis opens or closes a group before it is handled.
void track_parens(int c, editor_config_t *editor) {
    if (editor->dot_mode != 1)
        return;
    if (c == '(')
        editor->in_parens = 1;
    else if (c == ')' && editor->in_parens != 0)
        editor->in_parens = 0;
}

void help_key(int, parser_config_t *context, editor_config_t *editor) {
    editor_help_key(context, editor);
}

void complete_key(int, parser_config_t *context, editor_config_t *editor) {
    editor_complete_key(context, editor, 0, 1);
}

void complete2_key(int, parser_config_t *context, editor_config_t *editor) {
    editor_complete_key(context, editor, 1, 1);
}

// Which handler a key field selects, in the order the keys are tried: the
// first field that holds the character wins.  Help and completion keys are
// ordinary characters inside quotes.
struct KeyBinding {
    int8_t editor_config_t::*key;
    bool ordinary_in_quotes;
    void (*handle)(int c, parser_config_t *context, editor_config_t *editor);
};

const KeyBinding kKeyBindings[] = {
    {&editor_config_t::delete_key, false, editor_delete_key},
    {&editor_config_t::backspace_key, false, editor_delete_key},
    {&editor_config_t::backspace2_key, false, editor_delete_key},
    {&editor_config_t::word_erase_key, false, editor_delete_key},
    {&editor_config_t::kill_to_end_key, false, editor_delete_key},
    {&editor_config_t::kill_key, false, editor_delete_key},
    {&editor_config_t::end_key, false, editor_motion_key},
    {&editor_config_t::home_key, false, editor_motion_key},
    {&editor_config_t::back_key, false, editor_motion_key},
    {&editor_config_t::forward_key, false, editor_motion_key},
    {&editor_config_t::redraw_key, false, editor_motion_key},
    {&editor_config_t::redraw2_key, false, editor_motion_key},
    {&editor_config_t::help_key, true, help_key},
    {&editor_config_t::history_prev_key, false, editor_history_key},
    {&editor_config_t::history_next_key, false, editor_history_key},
    {&editor_config_t::complete_key, true, complete_key},
    {&editor_config_t::complete2_key, true, complete2_key},
};

// Handles one character; true when it ends the line.  End of input ends
// the line before any key is compared, so a key field holding the byte
// 0xff cannot swallow it.
bool dispatch_char(int c, parser_config_t *context, editor_config_t *editor) {
    if (c == -1)
        return true;
    for (const KeyBinding &binding : kKeyBindings) {
        if (!editor_key_is(c, editor->*binding.key) ||
            (binding.ordinary_in_quotes && editor->in_quotes != 0))
            continue;
        binding.handle(c, context, editor);
        return false;
    }
    if (c == '\r' || c == '\n')
        return true;
    // A hook may hand back any int: only its byte value is a character (a
    // quote is one whatever the locale).  The quote flag follows the line
    // as it is edited (editor_put_in_line).
    if (c == engine_quote || isprint(static_cast<unsigned char>(c)))
        editor_insert_char(c, editor);
    return false;
}

// With complete2_key set, Enter at the end of the line first completes the
// last word; an error found there is marked for the front end.
void complete_at_enter(parser_config_t *context, editor_config_t *editor) {
    if (editor->cursor == 0 || editor->complete2_key == 0 ||
        editor->cursor != editor->line_len)
        return;
    if (editor->line[editor->cursor - 1] != ' ') {
        context->status = PARSER_SUCCESS;
        editor_complete_key(context, editor, 1, 0);
        if (context->status != PARSER_SUCCESS) {
            editor->error_shown = 1;
            return;
        }
    }
    context->status = PARSER_SUCCESS;
    editor_check_for_enter_key(context, editor);
    if (context->status != PARSER_SUCCESS)
        editor->error_shown = 1;
}

void end_line(parser_config_t *context, editor_config_t *editor,
              bool input_ended) {
    EditorSide *side = editor_side(editor);
    if (side != nullptr)
        side->line_active = false;
    base_free_text(editor->saved_line);
    editor->saved_line = nullptr;
    if (input_ended)
        editor->eof = 1;
    complete_at_enter(context, editor);
}

// The line typed so far is given up for a fresh prompt, as a router does.
void abandon_line(editor_config_t *editor, const char *mark) {
    parser_printf("%s\n", mark);
    base_free_text(editor->saved_line);
    editor->saved_line = nullptr;
    editor->history_pos = nullptr;
    editor_start_line(editor);
    if (editor_shown_prompt(editor) != nullptr)
        parser_printf("%s", editor_shown_prompt(editor));
}

// The options' share of a character: true when they took it whole.  A
// recognised key sequence leaves the key field it stands for in *c.
bool take_by_options(int *c, editor_config_t *editor) {
    EditorSide *side = editor_side(editor);
    if (side == nullptr)
        return false;
    editor_apply_resize(editor);
    if ((side->options & EDITOR_OPT_KEYS) != 0) {
        int key = 0;
        int rc = editor_feed_sequence(*c, editor, &key);
        if (rc != kSeqPass) {
            *c = key;
            return rc == kSeqPending || key == 0;
        }
    }
    if ((side->options & EDITOR_OPT_CANCEL) != 0 && *c != -1) {
        if (editor_key_is(*c,
                          static_cast<int8_t>(editor_control_char(VINTR, 3)))) {
            abandon_line(editor, "^C");
            return true;
        }
        if (editor_key_is(
                *c, static_cast<int8_t>(editor_control_char(VSUSP, 26)))) {
            if (side->suspend_hook != nullptr &&
                side->suspend_hook(side->suspend_arg) != 0)
                abandon_line(editor, "");
            return true;
        }
    }
    if ((side->options & EDITOR_OPT_UTF8) != 0)
        return editor_feed_utf8(*c, editor) != kSeqPass;
    return false;
}

// The one step of both read loops: a character read (0 means none) is
// tracked and dispatched; true when it ended the line, which is then ended.
// A closed output ends the read as the end of input does.
bool take_char(int c, parser_config_t *context, editor_config_t *editor) {
    if (base_output_closed()) {
        // No one sees the line any more: it is dropped unfinished (never
        // run) and the read ends as at the end of input.
        editor->line_len = 0;
        editor->cursor = 0;
        editor->line[0] = '\0';
        c = -1;
    } else if (c == 0 || take_by_options(&c, editor)) {
        return false;
    }
    track_parens(c, editor);
    if (!dispatch_char(c, context, editor))
        return false;
    end_line(context, editor, c == -1);
    return true;
}

// After the process continued from a stop (editor_catch_signals), the row
// is drawn again before the next key.
void redraw_if_resumed(editor_config_t *editor) {
    if (tty_take_resumed())
        editor_scroll_display(0, editor);
}

}  // namespace

void editor_delete_key(int c, parser_config_t * /*context*/,
                       editor_config_t *editor) {
    if (editor_key_is(c, editor->delete_key)) {
        editor_delete_under_cursor(editor);
    } else if (editor_key_is(c, editor->backspace_key) ||
               editor_key_is(c, editor->backspace2_key)) {
        int count =
            editor_utf8(editor)
                ? editor->cursor - editor_prev_char(editor, editor->cursor)
                : 1;
        editor_erase_before(count, editor);
    } else if (editor_key_is(c, editor->word_erase_key)) {
        if (editor->cursor == 0)
            editor_beep(0);
        else
            editor_erase_before(
                editor->cursor - word_start_before_cursor(editor), editor);
    } else if (editor_key_is(c, editor->kill_to_end_key)) {
        if (editor->cursor != editor->line_len)
            cut_line(editor, editor->cursor);
    } else if (editor_key_is(c, editor->kill_key)) {
        editor->cursor = 0;
        cut_line(editor, 0);
    }
}

int editor_check_for_enter_key(parser_config_t * /*context*/,
                               editor_config_t * /*editor*/) {
    return 1;
}

char *editor_readline(parser_config_t *context, editor_config_t *editor) {
    editor_start_line(editor);
    if (editor->header != nullptr)
        parser_printf("%s\n", editor->header);
    if (editor_shown_prompt(editor) != nullptr)
        parser_printf("%s", editor_shown_prompt(editor));
    editor_save_tty_state(editor);
    editor_set_tty_raw(editor);
    tty_take_resumed();  // a stop before this line needs no redraw
    do {
        redraw_if_resumed(editor);
        // Before the idle hook, which may flush the redraw out.
        editor_apply_resize(editor);
        if (editor->idle_hook != nullptr)
            editor->idle_hook();
    } while (!take_char(parser_getchar(), context, editor));
    editor_restore_tty_state(editor);
    return editor->line;
}

char *editor_readline_async(parser_config_t *context, editor_config_t *editor,
                            int *new_line) {
    if (*new_line != 0) {
        editor_start_line(editor);
        *new_line = 0;
        tty_take_resumed();
    }
    redraw_if_resumed(editor);
    if (!take_char(parser_getchar(), context, editor))
        return nullptr;
    *new_line = 1;
    return editor->line;
}
