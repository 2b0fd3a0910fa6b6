// UTF-8 lines (EDITOR_OPT_UTF8): the decoder of typed bytes, a compact
// display-width table, character steps and the row drawn in columns.
// May call: the editor's primitives and the output services.

#include <stdint.h>
#include <string.h>

#include "cliparse.h"
#include "editor/editor_private.h"

namespace {

struct Range {
    uint32_t first;
    uint32_t last;
};

// Combining marks and other characters that take no column.
const Range kZeroWidth[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF},
    {0x05C1, 0x05C2},   {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A},
    {0x064B, 0x065F},   {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
    {0x06E7, 0x06E8},   {0x06EA, 0x06ED}, {0x0711, 0x0711}, {0x0730, 0x074A},
    {0x0900, 0x0902},   {0x093A, 0x093A}, {0x093C, 0x093C}, {0x0941, 0x0948},
    {0x094D, 0x094D},   {0x0951, 0x0957}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E},   {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x202A, 0x202E},   {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0x302A, 0x302D},
    {0x3099, 0x309A},   {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    {0xE0100, 0xE01EF},
};

// East Asian wide and full-width characters: two columns.
const Range kDoubleWidth[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},
    {0x23E9, 0x23EC},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

bool in_table(uint32_t cp, const Range *table, size_t count) {
    size_t low = 0, high = count;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (cp > table[mid].last)
            low = mid + 1;
        else if (cp < table[mid].first)
            high = mid;
        else
            return true;
    }
    return false;
}

template <size_t N>
bool in_table(uint32_t cp, const Range (&table)[N]) {
    return in_table(cp, table, N);
}

// Columns of a code point; one for a byte that starts no valid character.
int width_of(uint32_t cp) {
    if (cp < 0x300)
        return 1;
    if (in_table(cp, kZeroWidth))
        return 0;
    return in_table(cp, kDoubleWidth) ? 2 : 1;
}

// Bytes a lead byte announces (0 for a byte that cannot start one).
int sequence_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The code point of a complete sequence, or -1 when it is overlong, a
// surrogate, beyond U+10FFFF or has a bad continuation byte.
long decode(const unsigned char *s, int n) {
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    uint32_t cp = n == 1 ? s[0] : s[0] & (0x7Fu >> n);
    for (int i = 1; i < n; i++) {
        if ((s[i] & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    return static_cast<long>(cp);
}

// The character at text[i]: its byte count and code point (an invalid byte
// is one byte, shown as '?').
int char_at(const char *text, int length, int i, uint32_t *cp) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    int n = sequence_length(s[i]);
    long value = n > 0 && i + n <= length ? decode(s + i, n) : -1;
    if (value < 0) {
        *cp = '?';
        return 1;
    }
    *cp = static_cast<uint32_t>(value);
    return n;
}

bool printable(uint32_t cp) {
    return cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0);
}

int columns_of(const char *text, int from, int to) {
    int columns = 0;
    uint32_t cp = 0;
    for (int i = from; i < to;) {
        i += char_at(text, to, i, &cp);
        columns += width_of(cp);
    }
    return columns;
}

// The window start that shows the cursor: the old one while the cursor is
// comfortably inside the text area, else one that puts the cursor a
// quarter of the width into it (moving left) or a quarter from its end.
int choose_window(const editor_config_t *editor, int prompt, int limit) {
    int start = editor->window_start;
    if (start < 0 || start > editor->line_len)
        start = 0;
    while (start > 0 && start < editor->line_len &&
           (editor->line[start] & 0xC0) == 0x80)
        start--;
    int cursor = editor->cursor;
    int span = limit - prompt - 3;
    if (columns_of(editor->line, 0, editor->line_len) <= limit - prompt)
        return 0;
    if (start == 0 && columns_of(editor->line, 0, cursor) <= limit - prompt)
        return 0;
    int shown = start <= cursor ? columns_of(editor->line, start, cursor) : -1;
    if (start > 0 && shown > 4 && shown <= span)
        return start;
    int want = shown >= 0 && shown <= 4 ? editor->scroll_step
                                        : span - editor->scroll_step;
    if (want > span)
        want = span;
    if (want < 0)
        want = 0;
    int s = cursor;
    int columns = 0;
    while (s > 0) {
        int p = editor_prev_char(editor, s);
        int w = columns_of(editor->line, p, s);
        if (columns + w > want)
            break;
        columns += w;
        s = p;
    }
    return s;
}

void put_bytes(const char *bytes, int count) {
    for (int i = 0; i < count; i++)
        parser_putchar(static_cast<unsigned char>(bytes[i]));
}

void put_repeated(int c, int count) {
    for (int i = 0; i < count; i++)
        parser_putchar(c);
}

}  // namespace

int editor_columns(const editor_config_t *editor, int from, int to) {
    if (!editor_utf8(editor))
        return to - from;
    return columns_of(editor->line, from, to);
}

int editor_text_columns(const editor_config_t *editor, const char *text) {
    if (text == nullptr)
        return 0;
    int length = static_cast<int>(strlen(text));
    return editor_utf8(editor) ? columns_of(text, 0, length) : length;
}

// A character is a code point with the zero-width marks that follow it.
int editor_next_char(const editor_config_t *editor, int pos) {
    uint32_t cp = 0;
    if (pos >= editor->line_len)
        return editor->line_len;
    pos += char_at(editor->line, editor->line_len, pos, &cp);
    while (pos < editor->line_len) {
        int n = char_at(editor->line, editor->line_len, pos, &cp);
        if (width_of(cp) != 0)
            break;
        pos += n;
    }
    return pos;
}

int editor_prev_char(const editor_config_t *editor, int pos) {
    uint32_t cp = 0;
    while (pos > 0) {
        int q = pos - 1;
        while (q > 0 && pos - q < 4 && (editor->line[q] & 0xC0) == 0x80)
            q--;
        if (char_at(editor->line, editor->line_len, q, &cp) != pos - q) {
            q = pos - 1;
            cp = '?';
        }
        pos = q;
        if (width_of(cp) != 0)
            break;
    }
    return pos;
}

int editor_feed_utf8(int c, editor_config_t *editor) {
    EditorSide *side = editor_side(editor);
    unsigned char byte = static_cast<unsigned char>(c);
    if (side->utf8_len == 0) {
        if (c == -1 || byte < 0x80)
            return kEditorSeqPass;
        int n = sequence_length(byte);
        if (n == 0) {
            editor_beep(0);
            return kEditorSeqDone;
        }
        side->utf8[0] = static_cast<char>(byte);
        side->utf8_len = 1;
        side->utf8_need = static_cast<uint8_t>(n);
        return kEditorSeqPending;
    }
    if (c == -1 || (byte & 0xC0) != 0x80) {
        // Cut short: the bell, and the new byte is read afresh.
        side->utf8_len = 0;
        editor_beep(0);
        return editor_feed_utf8(c, editor);
    }
    side->utf8[side->utf8_len++] = static_cast<char>(byte);
    if (side->utf8_len < side->utf8_need)
        return kEditorSeqPending;
    side->utf8_len = 0;
    long cp =
        decode(reinterpret_cast<unsigned char *>(side->utf8), side->utf8_need);
    if (cp < 0)
        editor_beep(0);
    else if (printable(static_cast<uint32_t>(cp)))
        editor_insert_bytes(side->utf8, side->utf8_need, editor);
    return kEditorSeqDone;
}

// At the end of the line a character that fits is only echoed; any other
// insertion redraws the row.
void editor_insert_bytes(const char *bytes, int count,
                         editor_config_t *editor) {
    if (editor->line_len + count > editor->line_max) {
        editor_beep(0);
        return;
    }
    editor_put_in_line(bytes, count, editor);
    int width = columns_of(bytes, 0, count);
    if (editor->cursor == editor->line_len &&
        editor->cursor_col + width <= editor->screen_width - 5) {
        put_bytes(bytes, count);
        editor->cursor_col += width;
        if (editor->drawn_end < editor->cursor_col)
            editor->drawn_end = editor->cursor_col;
        return;
    }
    editor_utf8_redraw(editor);
}

// The whole row in columns: no character is split at the right limit (a
// space pads the column a wide character leaves), "..." marks hidden text,
// stale columns up to drawn_end (here the end of what was written) are
// blanked, and the last two columns are never written.
void editor_utf8_redraw(editor_config_t *editor) {
    int prompt = editor_prompt_length(editor);
    if (editor_shown_prompt(editor) != nullptr)
        parser_printf("\r%s", editor_shown_prompt(editor));
    else
        parser_putchar('\r');
    int limit = editor->screen_width - 5;
    int start = choose_window(editor, prompt, limit);
    int column = prompt;
    if (start > 0) {
        put_bytes("...", 3);
        column += 3;
    }
    editor->text_col = column;
    int index = start;
    uint32_t cp = 0;
    while (index < editor->line_len) {
        int n = char_at(editor->line, editor->line_len, index, &cp);
        int w = width_of(cp);
        if (column + w > limit)
            break;
        if (n == 1 && ((editor->line[index] & 0x80) != 0 || !printable(cp)))
            parser_putchar('?');
        else
            put_bytes(editor->line + index, n);
        column += w;
        index += n;
    }
    int text_end = column;
    if (index < editor->line_len) {
        put_repeated(' ', limit - column);
        put_bytes("...", 3);
        column = limit + 3;
        text_end = column;
    } else {
        int stale = editor->drawn_end;
        if (stale > editor->screen_width - 2)
            stale = editor->screen_width - 2;
        if (stale > column) {
            put_repeated(' ', stale - column);
            column = stale;
        }
    }
    int target =
        editor->text_col + columns_of(editor->line, start, editor->cursor);
    put_repeated('\b', column - target);
    editor->cursor_col = target;
    editor->window_start = start;
    editor->drawn_end = text_end;
}
