// The editor record: its defaults, the screen size's range and its
// release (the terminal's size is read in base/terminal.cpp).
// May call: the list and the terminal queries.

#include <stdlib.h>
#include <string.h>

#include "base/base_private.h"
#include "cliparse.h"
#include "editor/editor_private.h"

namespace {

struct KeyDefault {
    int8_t editor_config_t::*field;
    int8_t value;
};

// Keys whose defaults do not depend on the terminal driver.
const KeyDefault kFixedKeys[] = {
    {&editor_config_t::end_key, 5},
    {&editor_config_t::home_key, 1},
    {&editor_config_t::delete_key, 4},
    {&editor_config_t::back_key, 2},
    {&editor_config_t::forward_key, 6},
    {&editor_config_t::kill_to_end_key, 11},
    {&editor_config_t::redraw_key, 12},
    {&editor_config_t::redraw2_key, 18},
    {&editor_config_t::history_prev_key, 16},
    {&editor_config_t::history_next_key, 14},
    {&editor_config_t::complete_key, 9},
    {&editor_config_t::help_key, 63},
    {&editor_config_t::complete2_key, 0},
    {&editor_config_t::spare_key, 0},
};

void free_history(editor_config_t *editor) {
    if (editor->history == nullptr)
        return;
    void *element = nullptr;
    while ((element = list_yank_head(editor->history)) != nullptr) {
        editor_history_entry_t *entry =
            static_cast<editor_history_entry_t *>(element);
        base_free_text(entry->text);
        free(entry);
    }
    list_destroy(editor->history);
    editor->history = nullptr;
}

}  // namespace

int editor_init_config(editor_config_t *editor) {
    editor->line_len = 0;
    editor->cursor = 0;
    editor->cursor_col = 0;
    editor->window_start = 0;
    editor->backspace_key = static_cast<int8_t>(tty_get_backspace_key(0));
    // Both the backspace and the delete character erase, whichever the
    // terminal is set to send.
    editor->backspace2_key = editor->backspace_key == 8 ? 127 : 8;
    editor->word_erase_key = static_cast<int8_t>(tty_get_word_erase_key(0));
    editor->kill_key = static_cast<int8_t>(tty_get_kill_key(0));
    for (const KeyDefault &key : kFixedKeys)
        editor->*key.field = key.value;
    editor->in_quotes = 0;
    editor->spare = 0;
    editor->eof = 0;
    editor->prompt = "> ";
    editor->header = nullptr;
    editor->history_max = 10;
    editor->saved_line = nullptr;
    editor->history = nullptr;
    editor->error_shown = 0;
    editor->idle_hook = nullptr;
    return editor_set_screen(editor);
}

// A terminal reports at most 65535 columns and rows; what a client wrote
// into the record beyond that, or below 1, would make the display spin
// through billions of columns or overflow its arithmetic.  Sizes below 1
// become those of an unreadable terminal, widths too narrow for the
// markers the narrowest row, a scroll step outside the width a quarter of
// it.
void editor_clamp_geometry(editor_config_t *editor) {
    constexpr int32_t kMaxSize = 65535;
    if (editor->screen_width < 1)
        editor->screen_width = 80;
    else if (editor->screen_width < editor_min_width)
        editor->screen_width = editor_min_width;
    else if (editor->screen_width > kMaxSize)
        editor->screen_width = kMaxSize;
    if (editor->screen_height < 1 || editor->screen_height > kMaxSize)
        editor->screen_height = editor->screen_height < 1 ? 24 : kMaxSize;
    if (editor->scroll_step < 0 || editor->scroll_step > editor->screen_width)
        editor->scroll_step = editor->screen_width / 4;
}

// Frees the history and the browsing copy of the line, and forgets the
// browsing position, which would otherwise point into freed memory.
void editor_cleanup_config(editor_config_t *editor) {
    free_history(editor);
    editor->history_pos = nullptr;
    base_free_text(editor->saved_line);
    editor->saved_line = nullptr;
}
