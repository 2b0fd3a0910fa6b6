// The editing keys, their dispatch table and the two read loops.
// May call: the editor's other files and the output services.

#include <ctype.h>
#include <stddef.h>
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

// What a key does.  The keys from kHelp on are ordinary characters inside
// quotes.
enum class KeyAction : uint8_t {
    kDelete,
    kMotion,
    kHistory,
    kHelp,
    kComplete,
    kComplete2,
    kEnter,  // the completion at Enter, which no key field names
};

// Which action a key field selects, in the order the keys are tried: the
// first field that holds the character wins.  The field is named by its
// offset and the action by its number, so the table is plain read-only
// data (no pointer in it for the loader to relocate).
struct KeyBinding {
    uint16_t key;  // offset of the int8_t key field in editor_config_t
    KeyAction action;
};

#define CLIPARSE_KEY(field, action) \
    { offsetof(editor_config_t, field), KeyAction::action }

const KeyBinding kKeyBindings[] = {
    CLIPARSE_KEY(delete_key, kDelete),
    CLIPARSE_KEY(backspace_key, kDelete),
    CLIPARSE_KEY(backspace2_key, kDelete),
    CLIPARSE_KEY(word_erase_key, kDelete),
    CLIPARSE_KEY(kill_to_end_key, kDelete),
    CLIPARSE_KEY(kill_key, kDelete),
    CLIPARSE_KEY(end_key, kMotion),
    CLIPARSE_KEY(home_key, kMotion),
    CLIPARSE_KEY(back_key, kMotion),
    CLIPARSE_KEY(forward_key, kMotion),
    CLIPARSE_KEY(redraw_key, kMotion),
    CLIPARSE_KEY(redraw2_key, kMotion),
    CLIPARSE_KEY(help_key, kHelp),
    CLIPARSE_KEY(history_prev_key, kHistory),
    CLIPARSE_KEY(history_next_key, kHistory),
    CLIPARSE_KEY(complete_key, kComplete),
    CLIPARSE_KEY(complete2_key, kComplete2),
};

#undef CLIPARSE_KEY

int8_t key_of(const editor_config_t *editor, const KeyBinding &binding) {
    return *reinterpret_cast<const int8_t *>(
        reinterpret_cast<const char *>(editor) + binding.key);
}

void parsing_key(KeyAction action, parser_config_t *context,
                 editor_config_t *editor, const EditorFrontEnd *hooks);

void run_action(KeyAction action, int c, parser_config_t *context,
                editor_config_t *editor, const EditorFrontEnd *hooks) {
    switch (action) {
    case KeyAction::kDelete:
        editor_delete_key(c, context, editor);
        return;
    case KeyAction::kMotion:
        editor_motion_key(c, context, editor);
        return;
    case KeyAction::kHistory:
        editor_history_key(c, context, editor);
        return;
    default:
        break;
    }
    parsing_key(action, context, editor, hooks);
}

// Handles one character; true when it ends the line.  End of input ends
// the line before any key is compared, so a key field holding the byte
// 0xff cannot swallow it.
bool dispatch_char(int c, parser_config_t *context, editor_config_t *editor,
                   const EditorFrontEnd *hooks) {
    if (c == -1)
        return true;
    for (const KeyBinding &binding : kKeyBindings) {
        if (!editor_key_is(c, key_of(editor, binding)) ||
            (binding.action >= KeyAction::kHelp && editor->in_quotes != 0))
            continue;
        run_action(binding.action, c, context, editor, hooks);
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

// The keys that parse the line so far (help, the completions, the
// completion at Enter) do it in the grammar the hooks name for the line
// (the filters' after a "|"); the context's own comes back as the key
// ends, unless code the key ran set another meanwhile.
void parsing_key(KeyAction action, parser_config_t *context,
                 editor_config_t *editor, const EditorFrontEnd *hooks) {
    EditorRouterHelp style(editor);
    const parser_tree_t *own = context->tree;
    const parser_tree_t *tree = hooks->key_tree != nullptr
                                    ? hooks->key_tree(hooks->keys_arg, editor)
                                    : nullptr;
    if (tree != nullptr)
        context->tree = tree;
    tree = context->tree;
    if (action == KeyAction::kHelp)
        editor_help_key(context, editor, hooks->more_help, hooks->keys_arg);
    else if (action == KeyAction::kEnter)
        complete_at_enter(context, editor);
    else
        editor_complete_key(context, editor,
                            action == KeyAction::kComplete2 ? 1 : 0, 1);
    if (context->tree == tree)
        context->tree = own;
}

void end_line(parser_config_t *context, editor_config_t *editor,
              bool input_ended, const EditorFrontEnd *hooks) {
    EditorSide *side = editor_side(editor);
    if (side != nullptr)
        side->line_active = false;
    base_free_text(editor->saved_line);
    editor->saved_line = nullptr;
    if (input_ended)
        editor->eof = 1;
    if (editor->cursor != 0 && editor->complete2_key != 0 &&
        editor->cursor == editor->line_len)
        parsing_key(KeyAction::kEnter, context, editor, hooks);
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
        if (rc != kEditorSeqPass) {
            *c = key;
            return rc == kEditorSeqPending || key == 0;
        }
    }
    if ((side->options & EDITOR_OPT_CANCEL) != 0 && *c != -1) {
        if (editor_key_is(
                *c, static_cast<int8_t>(base_tty_control_char(VINTR, 3)))) {
            abandon_line(editor, "^C");
            return true;
        }
        if (editor_key_is(
                *c, static_cast<int8_t>(base_tty_control_char(VSUSP, 26)))) {
            if (side->suspend_hook != nullptr &&
                side->suspend_hook(side->suspend_arg) != 0)
                abandon_line(editor, "");
            return true;
        }
    }
    if ((side->options & EDITOR_OPT_UTF8) != 0)
        return editor_feed_utf8(*c, editor) != kEditorSeqPass;
    return false;
}

// The one step of both read loops: a character read (0 means none) is
// tracked and dispatched; true when it ended the line, which is then ended.
// A closed output ends the read as the end of input does.
bool take_char(int c, parser_config_t *context, editor_config_t *editor,
               const EditorFrontEnd *hooks) {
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
    if (!dispatch_char(c, context, editor, hooks))
        return false;
    end_line(context, editor, c == -1, hooks);
    return true;
}

int read_key(const EditorFrontEnd *hooks) {
    return hooks->read_key != nullptr ? hooks->read_key(hooks->arg)
                                      : parser_getchar();
}

// After the process continued from a stop (editor_catch_signals), the row
// is drawn again before the next key.
void redraw_if_resumed(editor_config_t *editor) {
    if (base_tty_take_resumed())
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

char *editor_read_line(parser_config_t *context, editor_config_t *editor,
                       const EditorFrontEnd *hooks) {
    editor_start_line(editor);
    if (editor->header != nullptr)
        parser_printf("%s\n", editor->header);
    if (editor_shown_prompt(editor) != nullptr)
        parser_printf("%s", editor_shown_prompt(editor));
    bool outermost = editor_begin_raw_read(editor);
    base_tty_take_resumed();  // a stop before this line needs no redraw
    do {
        redraw_if_resumed(editor);
        // Before the idle hook, which may flush the redraw out.
        editor_apply_resize(editor);
        if (editor->idle_hook != nullptr)
            editor->idle_hook();
    } while (!take_char(read_key(hooks), context, editor, hooks));
    editor_end_raw_read(editor, outermost);
    return editor->line;
}

char *editor_read_key(parser_config_t *context, editor_config_t *editor,
                      const EditorFrontEnd *hooks, int *new_line) {
    if (*new_line != 0) {
        editor_start_line(editor);
        *new_line = 0;
        base_tty_take_resumed();
    }
    redraw_if_resumed(editor);
    if (!take_char(read_key(hooks), context, editor, hooks))
        return nullptr;
    *new_line = 1;
    return editor->line;
}

char *editor_readline(parser_config_t *context, editor_config_t *editor) {
    return editor_read_line(context, editor, &editor_own_hooks);
}

char *editor_readline_async(parser_config_t *context, editor_config_t *editor,
                            int *new_line) {
    return editor_read_key(context, editor, &editor_own_hooks, new_line);
}
