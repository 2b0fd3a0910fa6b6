// The line editor: the editor record, the one-row scrolling display and its
// editing primitives, the command history, and (below) the keys, the read
// loops, completion and the read-and-parse front ends.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>

#include "cliparse.h"
#include "editor_private.h"
#include "parser_private.h"

/* ------------------------------------------------------------------------
 * Editor record
 * ------------------------------------------------------------------------ */

namespace {

struct KeyDefault {
    int8_t editor_config_t::*field;
    int8_t value;
};

// Keys whose defaults do not depend on the terminal driver.
const KeyDefault kFixedKeys[] = {
    {&editor_config_t::end_key, 5},           {&editor_config_t::home_key, 1},
    {&editor_config_t::delete_key, 4},        {&editor_config_t::back_key, 2},
    {&editor_config_t::forward_key, 6},       {&editor_config_t::kill_to_end_key, 11},
    {&editor_config_t::redraw_key, 12},       {&editor_config_t::redraw2_key, 18},
    {&editor_config_t::history_prev_key, 16}, {&editor_config_t::history_next_key, 14},
    {&editor_config_t::complete_key, 9},      {&editor_config_t::help_key, 63},
    {&editor_config_t::complete2_key, 0},     {&editor_config_t::spare_key, 0},
};

void free_history(editor_config_t *editor) {
    if (editor->history == nullptr)
        return;
    void *element;
    while ((element = list_yank_head(editor->history)) != nullptr) {
        editor_history_entry_t *entry =
            static_cast<editor_history_entry_t *>(element);
        free(entry->text);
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

int editor_set_screen(editor_config_t *editor) {
    int rows = 0;
    int columns = 0;
    int rc = tty_get_winsize(0, &rows, &columns);
    if (rc != 0) {
        editor->screen_width = 80;
        editor->screen_height = 24;
    } else {
        editor->screen_width = columns != 0 ? columns : 80;
        editor->screen_height = rows != 0 ? rows : 24;
    }
    editor->scroll_step = editor->screen_width / 4;
    return rc;
}

// Frees the history and the browsing copy of the line, and forgets the
// browsing position, which would otherwise point into freed memory.
void editor_cleanup_config(editor_config_t *editor) {
    free_history(editor);
    editor->history_pos = nullptr;
    free(editor->saved_line);
    editor->saved_line = nullptr;
}

/* ------------------------------------------------------------------------
 * Line display and horizontal scrolling
 *
 * The row shows the prompt, "..." while text is hidden on the left, the
 * visible part of the line from column text_col up to the right limit
 * (screen_width - 5), and "..." at the right limit while text is hidden on
 * the right.  The last two columns of the row are never written.
 * ------------------------------------------------------------------------ */

namespace {

int prompt_length(const editor_config_t *editor) {
    return editor->prompt != nullptr ? static_cast<int>(strlen(editor->prompt))
                                     : 0;
}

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
    while (index < editor->line_len && editor->cursor_col < right_limit(editor)) {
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

// The quote flag flips as a typed '"' does.
void flip_quotes(editor_config_t *editor) {
    editor->in_quotes = editor->in_quotes == 1 ? 0 : 1;
}

// Flags for characters about to be removed, judged in the line as it is.
void note_removed(editor_config_t *editor, int from, int count) {
    for (int i = from; i < from + count; i++) {
        char c = editor->line[i];
        if (c == '"' && (i == 0 || editor->line[i - 1] != '\\'))
            flip_quotes(editor);
        if (editor->dot_mode == 1 && c == '(')
            editor->in_parens = 0;
        if (editor->dot_mode == 1 && c == ')')
            editor->in_parens = 1;
    }
}

// Removes count characters at index from, terminator kept.
void remove_chars(editor_config_t *editor, int from, int count) {
    memmove(editor->line + from, editor->line + from + count,
            static_cast<size_t>(editor->line_len - from - count + 1));
    editor->line_len -= count;
}

}  // namespace

int editor_beep(int /*unused*/) { return parser_putchar(7); }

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
    int prompt = prompt_length(editor);
    if (editor->prompt != nullptr)
        parser_printf("\r%s", editor->prompt);
    else
        parser_putchar('\r');

    int base = editor->window_start != 0 ? editor->window_start - 3 - shift
                                         : -shift;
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
    if (editor->line_len >= editor->line_max) {
        editor_beep(0);
        return;
    }
    memmove(editor->line + editor->cursor + 1, editor->line + editor->cursor,
            static_cast<size_t>(editor->line_len - editor->cursor + 1));
    editor->line[editor->cursor] = static_cast<char>(c);
    editor->line_len++;
    editor->cursor++;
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
    note_removed(editor, editor->cursor - count, count);
    editor->cursor -= count;
    remove_chars(editor, editor->cursor, count);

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
    note_removed(editor, editor->cursor, 1);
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

namespace {

// Moves the cursor to target: with backspaces or by rewriting the
// characters passed over, or by a redraw when the step would leave the
// comfortable part of the row.
void step_cursor_to(int target, editor_config_t *editor) {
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
        parser_putchar(static_cast<unsigned char>(editor->line[editor->cursor]));
        editor->cursor++;
        editor->cursor_col++;
    }
}

}  // namespace

// The keys are tested in a fixed order and a later match replaces an
// earlier target; the redraw keys have none and redraw the row.
void editor_motion_key(int c, parser_config_t * /*context*/,
                       editor_config_t *editor) {
    bool has_target = false;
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
        target = editor->cursor - 1;
        has_target = true;
    }
    if (editor_key_is(c, editor->forward_key)) {
        if (editor->cursor + 1 > editor->line_len)
            return;
        target = editor->cursor + 1;
        has_target = true;
    }
    if (!has_target) {
        editor_scroll_display(0, editor);
        return;
    }
    step_cursor_to(target, editor);
}

// The caret goes under the character where the parse stopped, on the line
// below the row; the shown part is first moved to it if needed.
void editor_show_error_caret(parser_config_t *context) {
    editor_config_t *editor = context->editor;
    if (editor == nullptr)
        return;
    int pos = editor->line_len < context->stop_offset ? editor->line_len
                                                       : context->stop_offset;
    if (!editor_pos_visible(pos, editor))
        editor_move_to(pos, editor);
    parser_putchar('\n');
    put_repeated(' ', pos - editor->window_start + editor->text_col);
    put_text("^\n");
    context->error_hook_done = 1;
}

void editor_start_line(editor_config_t *editor) {
    int prompt = prompt_length(editor);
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

// A '"' not preceded by a backslash opens or closes quotes; in dot mode the
// last parenthesis decides whether a group is open.
void editor_recompute_flags(editor_config_t *editor) {
    int quotes = 0;
    int parens = 0;
    for (int i = 0; i < editor->line_len; i++) {
        char c = editor->line[i];
        if (c == '"' && (i == 0 || editor->line[i - 1] != '\\'))
            quotes = !quotes;
        if (editor->dot_mode == 1 && c == '(')
            parens = 1;
        if (editor->dot_mode == 1 && c == ')')
            parens = 0;
    }
    editor->in_quotes = quotes;
    editor->in_parens = parens;
}

/* ------------------------------------------------------------------------
 * Command history: oldest entry at the head, newest at the tail.
 * ------------------------------------------------------------------------ */

namespace {

const char kNotStored[] =
    "XXX Little memory remains.  Command not stored in history.\n";

bool is_blank(const char *line) {
    for (; *line != '\0'; line++)
        if (*line != ' ')
            return false;
    return true;
}

char *copy_text(const char *text, size_t length) {
    char *copy = static_cast<char *>(malloc(length + 1));
    if (copy == nullptr)
        return nullptr;
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

editor_history_entry_t *entry_of(void *element) {
    return static_cast<editor_history_entry_t *>(element);
}

// Takes the oldest entries off until there is room for one more; returns
// the record of the last one taken (its text freed) for reuse, or null.
editor_history_entry_t *make_room(editor_config_t *editor) {
    editor_history_entry_t *reuse = nullptr;
    while (editor->history->count >= editor->history_max) {
        editor_history_entry_t *oldest =
            entry_of(list_yank_head(editor->history));
        editor->history_pos = nullptr;
        if (oldest == nullptr)
            break;
        free(oldest->text);
        free(reuse);
        reuse = oldest;
    }
    return reuse;
}

// Copies text into the line, cut to line_max characters.
void set_line(editor_config_t *editor, const char *text) {
    size_t length = strlen(text);
    size_t room = editor->line_max > 0 ? static_cast<size_t>(editor->line_max) : 0;
    if (length > room)
        length = room;
    memcpy(editor->line, text, length);
    editor->line[length] = '\0';
}

// Shows a line just put into the buffer, cursor at its end and the end in
// view.
void show_new_line(editor_config_t *editor) {
    editor->line_len = static_cast<int32_t>(strlen(editor->line));
    editor->cursor = editor->line_len;
    int start = editor->line_len + prompt_length(editor) -
                editor->screen_width + 10;
    editor->window_start = start > 0 ? start : 0;
    editor_recompute_flags(editor);
    editor_scroll_display(0, editor);
}

void history_back(editor_config_t *editor) {
    list_t *history = editor->history;
    if (editor->history_pos == nullptr) {
        editor->history_pos = entry_of(list_get_tail(history));
    } else if (editor->history_pos == list_get_head(history)) {
        editor_beep(0);
        return;
    } else {
        editor->history_pos =
            entry_of(list_get_prev(history, editor->history_pos));
    }
    if (editor->history_pos == nullptr) {
        editor_beep(0);
        return;
    }
    if (editor->saved_line == nullptr) {
        editor->saved_line = copy_text(editor->line, strlen(editor->line));
        if (editor->saved_line == nullptr) {
            editor_beep(0);
            return;
        }
    }
    set_line(editor, editor->history_pos->text);
    show_new_line(editor);
}

void history_forward(editor_config_t *editor) {
    editor->history_pos =
        entry_of(list_get_next(editor->history, editor->history_pos));
    if (editor->history_pos != nullptr) {
        set_line(editor, editor->history_pos->text);
    } else if (editor->saved_line != nullptr) {
        set_line(editor, editor->saved_line);
        free(editor->saved_line);
        editor->saved_line = nullptr;
    } else {
        editor_beep(0);
        return;
    }
    show_new_line(editor);
}

}  // namespace

void editor_history_create(editor_config_t *editor) {
    editor->history = list_create("parser cmd history", 0);
    editor->history_pos = nullptr;
    if (editor->history == nullptr) {
        parser_printf("%s", "XXX Little memory remains.  Command history has "
                            "been disabled.\n");
        editor->history_max = 0;
    }
}

// Keeps at most history_max lines, never a blank line, never the same line
// twice in a row; on shortage the line is dropped with a notice.
void editor_history_add_entry(editor_config_t *editor, const char *line) {
    if (editor->history == nullptr || line == nullptr || is_blank(line))
        return;
    editor_history_entry_t *newest = entry_of(list_get_tail(editor->history));
    if (newest != nullptr && newest->text != nullptr &&
        strcmp(newest->text, line) == 0) {
        editor->history_pos = nullptr;
        return;
    }
    editor_history_entry_t *entry = make_room(editor);
    if (entry == nullptr) {
        entry = static_cast<editor_history_entry_t *>(malloc(sizeof *entry));
        if (entry == nullptr) {
            parser_printf("%s", kNotStored);
            return;
        }
    }
    entry->text = copy_text(line, strlen(line));
    if (entry->text == nullptr) {
        parser_printf("%s", kNotStored);
        free(entry);
        return;
    }
    list_append(editor->history, &entry->link);
    editor->history_pos = nullptr;
}

void editor_history_key(int c, parser_config_t * /*context*/,
                        editor_config_t *editor) {
    if (editor->history == nullptr)
        return;
    if (editor_key_is(c, editor->history_prev_key))
        history_back(editor);
    else if (editor_key_is(c, editor->history_next_key))
        history_forward(editor);
}

/* ------------------------------------------------------------------------
 * Editing keys and the read loops
 * ------------------------------------------------------------------------ */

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

// A '"' typed right after a backslash is an ordinary character.
void note_typed_quote(editor_config_t *editor) {
    if (!(editor->cursor > 0 && editor->line[editor->cursor - 1] == '\\'))
        flip_quotes(editor);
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
    if (c == '"') {
        note_typed_quote(editor);
        editor_insert_char(c, editor);
    } else if (c == '\r' || c == '\n') {
        return true;
    } else if (isprint(static_cast<unsigned char>(c))) {
        // A hook may hand back any int: only its byte value is a character.
        editor_insert_char(c, editor);
    }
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
    free(editor->saved_line);
    editor->saved_line = nullptr;
    if (input_ended)
        editor->eof = 1;
    complete_at_enter(context, editor);
}

// The one step of both read loops: a character read (0 means none) is
// tracked and dispatched; true when it ended the line, which is then ended.
bool take_char(int c, parser_config_t *context, editor_config_t *editor) {
    if (c == 0)
        return false;
    track_parens(c, editor);
    if (!dispatch_char(c, context, editor))
        return false;
    end_line(context, editor, c == -1);
    return true;
}

}  // namespace

void editor_delete_key(int c, parser_config_t * /*context*/,
                       editor_config_t *editor) {
    if (editor_key_is(c, editor->delete_key)) {
        editor_delete_under_cursor(editor);
    } else if (editor_key_is(c, editor->backspace_key) ||
               editor_key_is(c, editor->backspace2_key)) {
        editor_erase_before(1, editor);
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
    if (editor->prompt != nullptr)
        parser_printf("%s", editor->prompt);
    editor_save_tty_state(editor);
    editor_set_tty_raw(editor);
    do {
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
    }
    if (!take_char(parser_getchar(), context, editor))
        return nullptr;
    *new_line = 1;
    return editor->line;
}

/* ------------------------------------------------------------------------
 * Completion and listing in the editor
 * ------------------------------------------------------------------------ */

namespace {

char separator_of(const editor_config_t *editor) {
    return editor->dot_mode == 1 ? '.' : ' ';
}

bool trims(char c, const editor_config_t *editor) {
    return c == ' ' || (editor->dot_mode == 1 && c == '.');
}

const char *text_or_empty(const char *text) {
    return text != nullptr ? text : "";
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
    parser_error(context, "%s", text_or_empty(context->error_text));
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

// The word before `end` tokenised and matched up to itself, storing
// nothing; returns the parse's status.
int tokenize_up_to(int end, parser_config_t *context, editor_config_t *editor,
                   bool *refused) {
    char saved = editor->line[end];
    editor->line[end] = '\0';
    int rc = parser_convert_to_words(editor->line, context);
    editor->line[end] = saved;
    *refused = rc != PARSER_SUCCESS;
    if (*refused)
        return rc;
    return parser_parse_words(context, 1, context->word_count - 1);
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

void editor_simulate_expansion(const char *text, int end,
                               parser_config_t *context,
                               editor_config_t *editor, int add_separator) {
    while (editor->cursor < end)
        step_cursor_to(editor->cursor + 1, editor);
    int typed = end - context->stop_offset;
    if (typed < 0)
        typed = 0;
    size_t length = strlen(text);
    for (size_t i = static_cast<size_t>(typed); i < length; i++)
        editor_insert_char(static_cast<unsigned char>(text[i]), editor);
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
    bool refused = false;
    int status = tokenize_up_to(end, context, editor, &refused);
    if (refused)
        return report_tokenizer_refusal(context, editor);
    if (context->stop_index + 1 != context->word_count - 1) {
        editor_show_parse_error(context);
        return status != PARSER_SUCCESS ? 1 : 0;
    }
    int no_match = 0, match = 0, possible = 0;
    const parser_node_t *single =
        parser_count_expansions(context->word, context->stop_level, context,
                                &no_match, &match, &possible);
    if (single != nullptr) {
        int kind = PARSER_MATCH_NONE;
        const char *text =
            parser_expand_node(context->word, single, context, &kind);
        if (text != nullptr)
            editor_simulate_expansion(text, end, context, editor,
                                      editor->in_parens == 0);
        return 0;
    }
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

// Lists what may follow the line: the candidates for a partial last word,
// or the help of the next level after a complete one.  Returns 1 when an
// error was reported.
int editor_list_expansions(parser_config_t *context, editor_config_t *editor) {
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
    parser_display_help_for_level(context->stop_level, context);
    parser_putchar('\n');
    return 0;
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

void editor_help_key(parser_config_t *context, editor_config_t *editor) {
    redraw_after(editor_list_expansions(context, editor), context, editor);
}

// The message for a parse status; texts that already end with a full stop
// (the tokenizer's) get no second one.
void editor_show_parse_error(parser_config_t *context) {
    const char *word = text_or_empty(context->word);
    const char *text = text_or_empty(context->error_text);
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
        parser_error(context, "Syntax error%s%s%s.\n", " at `", context->word,
                     "'");
    else
        parser_error(context, "Syntax error%s%s%s.\n", "", "", "");
}

/* ------------------------------------------------------------------------
 * Read-and-parse front ends
 * ------------------------------------------------------------------------ */

namespace {

void wire_context(parser_config_t *context, editor_config_t *editor) {
    context->error_hook = editor_show_error_caret;
    context->editor = editor;
    if (editor->history == nullptr)
        editor_history_create(editor);
}

// Remembers the line and parses it unless the completion at Enter already
// reported an error; returns the status and whether it parsed.
int remember_and_parse(const char *line, parser_config_t *context,
                       editor_config_t *editor, bool *parsed) {
    editor_history_add_entry(editor, line);
    *parsed = false;
    if (editor->error_shown != 0) {
        editor->error_shown = 0;
        return PARSER_SUCCESS;
    }
    *parsed = true;
    int status = parser_parse_string(line, context, 0);
    if (status == PARSER_SUCCESS)
        parser_printf("\n");
    else
        editor_show_parse_error(context);
    return status;
}

}  // namespace

int editor_read_and_parse(parser_config_t *context, editor_config_t *editor) {
    wire_context(context, editor);
    char *line = editor_readline(context, editor);
    bool parsed = false;
    int status = remember_and_parse(line, context, editor, &parsed);
    // The line is the argument, never the format.
    if (parsed && status == PARSER_SUCCESS && parser_log_cmds != 0 &&
        context->word_count > 1)
        syslog(LOG_INFO, "ConsoleCmd: %s \n", line);
    return status;
}

int editor_read_and_parse_async(parser_config_t *context,
                                editor_config_t *editor, int *new_line) {
    wire_context(context, editor);
    char *line = editor_readline_async(context, editor, new_line);
    if (line == nullptr)
        return 0;
    bool parsed = false;
    return remember_and_parse(line, context, editor, &parsed);
}
