// The editor's options: the side record that holds them, the window size
// calls and raw mode, which clears ISIG when the cancel option hands the
// interrupt character to the editor.
// May call: the list, the editor's display and the terminal (base/).

#include <stdlib.h>

#include "base/base_private.h"
#include "cliparse.h"
#include "editor/editor_private.h"

namespace {

// The side record's history header is named by this array: its address,
// not its text (the same as a plain history's), tells the record apart.
const char kSideHistoryName[] = "parser cmd history";

void apply_screen_size(editor_config_t *editor, int rows, int columns) {
    editor->screen_width = columns > 0 ? columns : 80;
    editor->screen_height = rows > 0 ? rows : 24;
    editor->scroll_step = editor->screen_width / 4;
    editor_clamp_geometry(editor);  // a window change is a size entering
}

// The row again at a new width.  A terminal that rewraps a row wider than
// its new width leaves the cursor on a later screen row: clear from the
// row's first screen row down before drawing it again.
void redraw_after_resize(editor_config_t *editor, int old_col) {
    EditorSide *side = editor_side(editor);
    if (side == nullptr || !side->line_active)
        return;
    int up = editor->screen_width > 0 ? old_col / editor->screen_width : 0;
    if (up > 0)
        parser_printf("\x1b[%dA", up);
    parser_printf("\r\x1b[J");
    editor->drawn_end = editor_prompt_length(editor);
    editor_scroll_display(0, editor);
}

}  // namespace

EditorSide *editor_side(const editor_config_t *editor) {
    list_t *history = editor->history;
    if (history == nullptr || history->name != kSideHistoryName)
        return nullptr;
    return reinterpret_cast<EditorSide *>(history);
}

// The side record takes over an existing history (its entries stay where
// they are, so history_pos stays valid).
int editor_set_options(editor_config_t *editor, unsigned flags) {
    EditorSide *side = editor_side(editor);
    if (side == nullptr) {
        side = static_cast<EditorSide *>(calloc(1, sizeof *side));
        if (side == nullptr)
            return -1;
        list_init(kSideHistoryName, 0, &side->history);
        if (editor->history != nullptr) {
            void *entry = nullptr;
            while ((entry = list_yank_head(editor->history)) != nullptr)
                list_append(
                    &side->history,
                    &static_cast<editor_history_entry_t *>(entry)->link);
            list_destroy(editor->history);
        } else {
            editor->history_pos = nullptr;
        }
        editor->history = &side->history;
    }
    side->options = flags & (EDITOR_OPT_ALL | EDITOR_OPT_FORGET_REFUSED |
                             EDITOR_OPT_COMPLETE_CASE | EDITOR_OPT_ROUTER_HELP);
    side->seq_state = 0;
    side->utf8_len = 0;
    return 0;
}

EditorRouterHelp::EditorRouterHelp(const editor_config_t *editor)
    : outer_(base_router_help) {
    base_router_help = outer_ || editor_option(editor, EDITOR_OPT_ROUTER_HELP);
}

unsigned editor_get_options(const editor_config_t *editor) {
    const EditorSide *side = editor_side(editor);
    return side != nullptr ? side->options : 0;
}

int editor_set_suspend_hook(editor_config_t *editor, int (*hook)(void *arg),
                            void *arg) {
    EditorSide *side = editor_side(editor);
    if (side == nullptr)
        return -1;
    side->suspend_hook = hook;
    side->suspend_arg = arg;
    return 0;
}

void editor_window_changed(editor_config_t *editor) {
    EditorSide *side = editor_side(editor);
    if (side != nullptr)
        side->resize_pending = 1;
}

void editor_apply_resize(editor_config_t *editor) {
    EditorSide *side = editor_side(editor);
    if (side == nullptr || side->resize_pending == 0)
        return;
    side->resize_pending = 0;
    int old_col = editor->cursor_col;
    editor_set_screen(editor);
    editor_clamp_geometry(editor);  // mid-read: a size entering
    redraw_after_resize(editor, old_col);
}

void editor_set_window_size(editor_config_t *editor, int rows, int columns) {
    int old_col = editor->cursor_col;
    apply_screen_size(editor, rows, columns);
    redraw_after_resize(editor, old_col);
}

// On the current session's terminal, if any, else on descriptor 0.
int editor_set_tty_raw(editor_config_t *editor) {
    return base_tty_raw(editor != nullptr &&
                        editor_option(editor, EDITOR_OPT_CANCEL));
}
