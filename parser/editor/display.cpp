// The one-row line display with horizontal scrolling, the editing
// primitives that keep the row equal to the line, and the motion keys.
// May call: the output services.

#include <ctype.h>
#include <string.h>

#include "cliparse.h"
#include "editor/editor_private.h"

namespace {

int right_limit(const editor_config_t *editor) {
    return editor->screen_width - 5;
}

void put_repeated(int c, int count) {
    for (int i = 0; i < count; i++)
        parser_putchar(c);
}

void put_text(const char *text) {
    for (; *text != '\0'; text++)
        parser_putchar(static_cast<unsigned char>(*text));
}

// Writes the line from index `from` while it lasts and the column stays
// left of the right limit; returns the index reached.
int put_tail(editor_config_t *editor, int from, int *drawn) {
    int index = from;
    while (index < editor->line_len &&
           editor->cursor_col < right_limit(editor)) {
        parser_putchar(static_cast<unsigned char>(editor->line[index]));
        index++;
        editor->cursor_col++;
        if (drawn != nullptr)
            (*drawn)++;
    }
    return index;
}

// True when characters of the line lie right of the text area.
bool tail_hidden(const editor_config_t *editor) {
    return editor->window_start + right_limit(editor) - editor->text_col <
           editor->line_len;
}

// The shift that shows index pos, judged from a cursor at `cursor` standing
// at column `column`.
int scroll_for(int pos, int cursor, int column, const editor_config_t *editor) {
    int delta = pos - cursor;
    if (editor_pos_visible(pos, editor)) {
        int new_col = column + delta;
        if (new_col - editor->text_col <= 4 && editor->window_start != 0)
            return editor->scroll_step;
        if (new_col <= editor->screen_width - 10)
            return 0;
        if (editor_pos_visible(editor->line_len, editor))
            return 0;
        return -editor->scroll_step;
    }
    if (pos < cursor)
        return 5 - (column - editor->text_col) - delta;
    return (editor->screen_width - 10 - column) - delta;
}

// The window start of a redraw: `start` when it shows the cursor, else one
// that does, with the cursor five characters into the text area (cursor
// left of `start`) or at column screen_width - 10 (right of it).  Shifts
// computed from a half-updated state, and widths too narrow for the scroll
// step, would otherwise leave the cursor outside the row.
int window_showing_cursor(const editor_config_t *editor, int start,
                          int prompt) {
    int limit = right_limit(editor);
    int text = start > 0 ? prompt + 3 : prompt;
    int cursor = editor->cursor;
    if (cursor >= start && cursor <= start + limit - text)
        return start;
    int span = limit - (prompt + 3);  // last visible offset after "..."
    if (span < 0)
        return start;  // no room for any character
    int want = cursor < start
                   ? cursor - 5
                   : cursor - (editor->screen_width - 10 - (prompt + 3));
    if (want < cursor - span)
        want = cursor - span;
    if (want > cursor)
        want = cursor;
    return want > 3 ? want : 0;
}

// Whether putting count bytes of text into the line at index `at`, or
// taking them out of it there, may change the quote flag: a quote is
// escaped exactly when an odd run of backslashes stands right before it,
// so only text with a quote or a backslash, or a backslash just before the
// edit (which the edit parts from, or joins to, what follows), can.
bool moves_quotes(const editor_config_t *editor, int at, const char *text,
                  int count) {
    bool moves = at > 0 && editor->line[at - 1] == engine_escape;
    for (int i = 0; i < count; i++)
        moves = moves || engine_escapes(text[i]);
    return moves;
}

// Removes count characters at index from, terminator kept, and updates
// the flags: in dot mode a removed parenthesis flips the group flag.
void remove_chars(editor_config_t *editor, int from, int count) {
    const bool quotes = moves_quotes(editor, from, editor->line + from, count);
    for (int i = from; i < from + count; i++) {
        char c = editor->line[i];
        if (editor->dot_mode == 1 && c == '(')
            editor->in_parens = 0;
        if (editor->dot_mode == 1 && c == ')')
            editor->in_parens = 1;
    }
    memmove(editor->line + from, editor->line + from + count,
            static_cast<size_t>(editor->line_len - from - count + 1));
    editor->line_len -= count;
    if (quotes)
        editor_recompute_quotes(editor);
}

}  // namespace

int editor_beep(int /*unused*/) { return parser_putchar(7); }

void editor_put_in_line(const char *bytes, int count, editor_config_t *editor) {
    const bool quotes = moves_quotes(editor, editor->cursor, bytes, count);
    memmove(editor->line + editor->cursor + count,
            editor->line + editor->cursor,
            static_cast<size_t>(editor->line_len - editor->cursor + 1));
    memcpy(editor->line + editor->cursor, bytes, static_cast<size_t>(count));
    editor->line_len += count;
    editor->cursor += count;
    if (quotes)
        editor_recompute_quotes(editor);
}

const char *editor_shown_prompt(const editor_config_t *editor) {
    const char *prompt = editor->prompt;
    if (prompt == nullptr ||
        editor_text_columns(editor, prompt) + editor_min_width >
            editor->screen_width)
        return nullptr;
    return prompt;
}

int editor_prompt_length(const editor_config_t *editor) {
    return editor_text_columns(editor, editor_shown_prompt(editor));
}

int editor_pos_visible(int pos, const editor_config_t *editor) {
    return pos >= editor->window_start &&
           pos <= editor->window_start + right_limit(editor) - editor->text_col;
}

int editor_scroll_needed(int pos, const editor_config_t *editor) {
    return scroll_for(pos, editor->cursor, editor->cursor_col, editor);
}

// Full redraw from a carriage return.  Columns right of the text are blanked
// only below drawn_end (they may hold old characters); the rest are skipped,
// and the backspaces that return the cursor are fewer by as many.
int editor_scroll_display(int shift, editor_config_t *editor) {
    if (editor_utf8(editor)) {
        editor_utf8_redraw(editor);
        return 0;
    }
    int prompt = editor_prompt_length(editor);
    if (editor_shown_prompt(editor) != nullptr)
        parser_printf("\r%s", editor_shown_prompt(editor));
    else
        parser_putchar('\r');

    int base =
        editor->window_start != 0 ? editor->window_start - 3 - shift : -shift;
    if (base > editor->line_len)
        base = editor->line_len - 5;
    if (base < 0)
        base = 0;
    int start = window_showing_cursor(editor, base > 0 ? base + 3 : 0, prompt);

    editor->text_col = prompt;
    if (start > 0) {
        put_text("...");
        editor->text_col += 3;
    }
    int limit = right_limit(editor);
    int column = editor->text_col;
    int index = start;
    int last = prompt;
    int skipped = 0;
    for (; column < limit; column++, index++) {
        if (index < editor->line_len) {
            parser_putchar(static_cast<unsigned char>(editor->line[index]));
            last = column;
        } else if (column < editor->drawn_end) {
            parser_putchar(' ');
        } else {
            skipped++;
        }
    }
    if (index < editor->line_len) {
        put_text("...");
        last += 4;
    } else {
        put_text("   ");
    }
    // The terminal's cursor stands `skipped` columns left of the logical
    // column (column + 3).
    int target = editor->text_col + (editor->cursor - start);
    int back = column + 3 - target - skipped;
    put_repeated('\b', back > 0 ? back : 0);
    editor->cursor_col = target;
    editor->window_start = start;
    editor->drawn_end = last;
    return 0;
}

void editor_move_to(int pos, editor_config_t *editor) {
    int shift = 0;
    if (pos != editor->cursor) {
        if (pos < 0 || pos > editor->line_len)
            pos = editor->line_len;
        shift = editor_scroll_needed(pos, editor);
        editor->cursor = pos;
    }
    editor_scroll_display(shift, editor);
}

// Inserts at the cursor: at the end of the line only the character is
// echoed; inside it the tail is rewritten up to the right limit.
void editor_insert_char(int c, editor_config_t *editor) {
    if (editor_utf8(editor)) {
        char byte = static_cast<char>(c);
        editor_insert_bytes(&byte, 1, editor);
        return;
    }
    if (editor->line_len >= editor->line_max) {
        editor_beep(0);
        return;
    }
    char byte = static_cast<char>(c);
    editor_put_in_line(&byte, 1, editor);
    int old_col = editor->cursor_col;
    if (editor->cursor != editor->line_len) {
        int shift = editor_scroll_needed(editor->cursor, editor);
        if (shift != 0) {
            editor_scroll_display(shift, editor);
            return;
        }
    }
    if (editor->cursor_col >= right_limit(editor)) {
        editor_scroll_display(-editor->scroll_step, editor);
        return;
    }
    int reached = put_tail(editor, editor->cursor - 1, &editor->drawn_end);
    if (editor->cursor == editor->line_len)
        return;
    // The right "..." only when text really lies beyond the text area.
    if (reached < editor->line_len) {
        put_text("...");
        editor->cursor_col += 3;
        editor->drawn_end += 3;
    }
    put_repeated('\b', editor->cursor_col - (old_col + 1));
    editor->cursor_col = old_col + 1;
}

// Erases count characters before the cursor.  The columns freed at the end
// of the text are blanked, together with a right "..." that no longer marks
// hidden text, but never at or beyond column screen_width - 2.
void editor_erase_before(int count, editor_config_t *editor) {
    if (editor->cursor == 0 || count <= 0) {
        editor_beep(0);
        return;
    }
    if (count > editor->cursor)
        count = editor->cursor;
    bool had_hidden_tail = tail_hidden(editor);
    editor->cursor -= count;
    remove_chars(editor, editor->cursor, count);
    if (editor_utf8(editor)) {
        editor_utf8_redraw(editor);
        return;
    }

    int shift = editor_scroll_needed(editor->cursor, editor);
    if (!editor_pos_visible(editor->cursor, editor))
        shift = scroll_for(editor->cursor, editor->cursor + count,
                           editor->cursor_col, editor);
    if (shift != 0 || !editor_pos_visible(editor->cursor, editor)) {
        editor_scroll_display(shift, editor);
        return;
    }
    int target = editor->cursor_col - count;
    put_repeated('\b', count);
    editor->cursor_col = target;
    int reached = put_tail(editor, editor->cursor, nullptr);
    if (reached >= editor->line_len) {
        int room = editor->screen_width - 2 - editor->cursor_col;
        int blanks = had_hidden_tail ? room : (count > 3 ? count : 3);
        if (blanks > room)
            blanks = room;
        put_repeated(' ', blanks);
        editor->cursor_col += blanks;
    }
    put_repeated('\b', editor->cursor_col - target);
    editor->cursor_col = target;
}

void editor_delete_under_cursor(editor_config_t *editor) {
    if (editor->cursor == editor->line_len) {
        editor_beep(0);
        return;
    }
    if (editor_utf8(editor)) {
        int count = editor_next_char(editor, editor->cursor) - editor->cursor;
        remove_chars(editor, editor->cursor, count);
        editor_utf8_redraw(editor);
        return;
    }
    remove_chars(editor, editor->cursor, 1);
    int shift = editor_scroll_needed(editor->cursor + 1, editor);
    if (shift != 0) {
        editor_scroll_display(shift, editor);
        return;
    }
    int saved = editor->cursor_col;
    if (editor->cursor < editor->line_len) {
        if (editor->cursor_col >= right_limit(editor))
            return;
        if (put_tail(editor, editor->cursor, nullptr) < editor->line_len) {
            put_repeated('\b', editor->cursor_col - saved);
            editor->cursor_col = saved;
            return;
        }
    }
    put_text("   ");
    editor->cursor_col += 3;
    put_repeated('\b', editor->cursor_col - saved);
    editor->cursor_col = saved;
}

void editor_step_cursor_to(int target, editor_config_t *editor) {
    if (editor_utf8(editor)) {
        editor->cursor = target;
        editor_utf8_redraw(editor);
        return;
    }
    if (editor_scroll_needed(target, editor) != 0) {
        editor_move_to(target, editor);
        return;
    }
    while (editor->cursor > target) {
        parser_putchar('\b');
        editor->cursor--;
        editor->cursor_col--;
    }
    while (editor->cursor < target) {
        parser_putchar(
            static_cast<unsigned char>(editor->line[editor->cursor]));
        editor->cursor++;
        editor->cursor_col++;
    }
}

// The keys are tested in a fixed order and a later match replaces an
// earlier target; the redraw keys have none and redraw the row.
void editor_motion_key(int c, parser_config_t * /*context*/,
                       editor_config_t *editor) {
    bool has_target = false;
    bool utf8 = editor_utf8(editor);
    int target = 0;
    if (editor_key_is(c, editor->end_key)) {
        target = editor->line_len;
        has_target = true;
    }
    if (editor_key_is(c, editor->home_key)) {
        target = 0;
        has_target = true;
    }
    if (editor_key_is(c, editor->back_key)) {
        if (editor->cursor - 1 < 0)
            return;
        target = utf8 ? editor_prev_char(editor, editor->cursor)
                      : editor->cursor - 1;
        has_target = true;
    }
    if (editor_key_is(c, editor->forward_key)) {
        if (editor->cursor + 1 > editor->line_len)
            return;
        target = utf8 ? editor_next_char(editor, editor->cursor)
                      : editor->cursor + 1;
        has_target = true;
    }
    if (!has_target) {
        editor_scroll_display(0, editor);
        return;
    }
    editor_step_cursor_to(target, editor);
}

// The caret goes under the character where the parse stopped, on the line
// below the row; the shown part is first moved to it if needed.
void editor_show_error_caret(parser_config_t *context) {
    editor_config_t *editor = context->editor;
    if (editor == nullptr)
        return;
    int pos = editor->line_len < context->stop_offset ? editor->line_len
                                                      : context->stop_offset;
    if (editor_utf8(editor)) {
        while (pos > 0 && (editor->line[pos] & 0xC0) == 0x80)
            pos--;
        if (pos < editor->window_start ||
            editor->text_col +
                    editor_columns(editor, editor->window_start, pos) >
                right_limit(editor))
            editor_move_to(pos, editor);
    } else if (!editor_pos_visible(pos, editor)) {
        editor_move_to(pos, editor);
    }
    parser_putchar('\n');
    int offset = pos - editor->window_start;
    if (editor_utf8(editor) && offset > 0)
        offset = editor_columns(editor, editor->window_start, pos);
    put_repeated(' ', offset + editor->text_col);
    put_text("^\n");
    context->error_hook_done = 1;
}

void editor_start_line(editor_config_t *editor) {
    editor_clamp_geometry(editor);  // the client may have written the sizes
    int prompt = editor_prompt_length(editor);
    EditorSide *side = editor_side(editor);
    if (side != nullptr) {
        side->line_active = true;
        side->seq_state = 0;  // nothing half-read carries into a new line
        side->utf8_len = 0;
    }
    editor->text_col = prompt;
    editor->cursor_col = prompt;
    editor->drawn_end = prompt;
    editor->window_start = 0;
    editor->line_len = 0;
    editor->cursor = 0;
    editor->line[0] = '\0';
    editor->in_quotes = 0;
    editor->in_parens = 0;
    editor->spare = 0;
}

void editor_recompute_quotes(editor_config_t *editor) {
    bool quoted = false;
    for (int i = 0; i < editor->line_len;)
        i += engine_quote_step(editor->line + i, &quoted);
    editor->in_quotes = quoted ? 1 : 0;
}

// In dot mode the last parenthesis decides whether a group is open.
void editor_recompute_flags(editor_config_t *editor) {
    editor_recompute_quotes(editor);
    int parens = 0;
    for (int i = 0; editor->dot_mode == 1 && i < editor->line_len; i++) {
        char c = editor->line[i];
        if (c == '(')
            parens = 1;
        if (c == ')')
            parens = 0;
    }
    editor->in_parens = parens;
}
