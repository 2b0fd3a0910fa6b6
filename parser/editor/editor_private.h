// The line editor's internal primitives, shared by the editor's files and
// reached by its tests; nothing here is exported.  The editor may call
// help, the engine and the output services below it.
#ifndef CLIPARSE_EDITOR_PRIVATE_H
#define CLIPARSE_EDITOR_PRIVATE_H

#include <string.h>

#include "cliparse.h"
#include "help/help_private.h"

// Display and editing primitives: each keeps the row on the screen equal
// to the visible part of the line, with the terminal's cursor at
// cursor_col.
int editor_pos_visible(int pos, const editor_config_t *editor);
int editor_scroll_needed(int pos, const editor_config_t *editor);
void editor_move_to(int pos, editor_config_t *editor);
void editor_insert_char(int c, editor_config_t *editor);
void editor_erase_before(int count, editor_config_t *editor);
void editor_delete_under_cursor(editor_config_t *editor);

// The end, home, back, forward and redraw keys.
void editor_motion_key(int c, parser_config_t *context,
                       editor_config_t *editor);

// The delete, erase, word-erase, kill-to-end and kill keys.
void editor_delete_key(int c, parser_config_t *context,
                       editor_config_t *editor);

// The completion keys (flag 0 or 1; redraw 0 at Enter) and the help key.
void editor_complete_key(parser_config_t *context, editor_config_t *editor,
                         int flag, int redraw);
void editor_help_key(parser_config_t *context, editor_config_t *editor);

// Error hook of the read-and-parse front ends: marks the failing word.
void editor_show_error_caret(parser_config_t *context);

// Resets the line fields for a new line (writes nothing), the screen
// sizes brought into range first.
void editor_start_line(editor_config_t *editor);

// Brings screen_width into editor_min_width..65535, screen_height into
// 1..65535 and scroll_step into 0..screen_width: the one check of the
// sizes, at the start of every read, which every size (the screen query's
// or the client's) passes before the display uses it.
void editor_clamp_geometry(editor_config_t *editor);

// The quote and parenthesis flags, recomputed from the text of the line.
void editor_recompute_flags(editor_config_t *editor);

// History: making the list and the two history keys.
void editor_history_create(editor_config_t *editor);
void editor_history_key(int c, parser_config_t *context,
                        editor_config_t *editor);

// The narrowest row: "...", a column of text and "..." with the two
// columns the row leaves free.  Narrower screens count as this wide.
constexpr int32_t editor_min_width = 9;

// The prompt as the row shows it: the client's, or none on a screen too
// narrow for it beside the markers and a column of text (the line is then
// edited from column 0).
inline const char *editor_shown_prompt(const editor_config_t *editor) {
    const char *prompt = editor->prompt;
    return prompt != nullptr && strlen(prompt) + editor_min_width <=
                                    static_cast<size_t>(editor->screen_width)
               ? prompt
               : nullptr;
}

// The length of the shown prompt (0 without one).
inline int editor_prompt_length(const editor_config_t *editor) {
    const char *prompt = editor_shown_prompt(editor);
    return prompt != nullptr ? static_cast<int>(strlen(prompt)) : 0;
}

// A quote typed or removed flips the quote flag.
inline void editor_flip_quotes(editor_config_t *editor) {
    editor->in_quotes = editor->in_quotes == 1 ? 0 : 1;
}

// Moves the cursor to target: with backspaces or by rewriting the
// characters passed over, or by a redraw when the step would leave the
// comfortable part of the row.
void editor_step_cursor_to(int target, editor_config_t *editor);

// A typed character compared with a key field; a key of 0 is off.
inline bool editor_key_is(int c, int8_t key) {
    return key != 0 && static_cast<int8_t>(c) == key;
}

#endif  // CLIPARSE_EDITOR_PRIVATE_H
