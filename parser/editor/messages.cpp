// Output from elsewhere above the line being edited, and the read of a
// secret that echoes nothing of it and keeps nothing.
// May call: the editor's display, the terminal state and the output
// services.

#include <string.h>
#include <termios.h>

#include "cliparse.h"
#include "editor/editor_private.h"

namespace {

// A secret's bytes: the erase keys take back one character (a whole UTF-8
// sequence with that option), the kill and word-erase keys all.
int secret_erase(const editor_config_t *editor, const char *buf, int length,
                 int c) {
    if (editor_key_is(c, editor->kill_key) ||
        editor_key_is(c, editor->word_erase_key))
        return 0;
    int at = length - 1;
    if (editor_utf8(editor))
        while (at > 0 && (static_cast<unsigned char>(buf[at]) & 0xC0) == 0x80)
            at--;
    return at > 0 ? at : 0;
}

bool is_erase(const editor_config_t *editor, int c) {
    return editor_key_is(c, editor->backspace_key) ||
           editor_key_is(c, editor->backspace2_key) ||
           editor_key_is(c, editor->kill_key) ||
           editor_key_is(c, editor->word_erase_key);
}

// Characters (not bytes) in buf[from, to), for the mask's echo.
int masked_count(const editor_config_t *editor, const char *buf, int from,
                 int to) {
    int count = 0;
    for (int i = from; i < to; i++)
        if (!editor_utf8(editor) ||
            (static_cast<unsigned char>(buf[i]) & 0xC0) != 0x80)
            count++;
    return count;
}

// Reads until Enter (the length) or end of input or a cancel (-1).
int read_secret_bytes(editor_config_t *editor, char *buf, int size, int mask) {
    bool cancel = editor_option(editor, EDITOR_OPT_CANCEL);
    int intr = base_tty_control_char(VINTR, 3);
    int length = 0;
    for (;;) {
        if (editor->idle_hook != nullptr)
            editor->idle_hook();
        int c = parser_getchar();
        if (c == 0)
            continue;
        if (c == -1) {
            editor->eof = 1;
            return -1;
        }
        if (c == '\r' || c == '\n')
            return length;
        if (cancel && editor_key_is(c, static_cast<int8_t>(intr))) {
            parser_printf("^C");
            return -1;
        }
        if (is_erase(editor, c)) {
            int kept = secret_erase(editor, buf, length, c);
            for (int n = masked_count(editor, buf, kept, length); mask && n > 0;
                 n--)
                parser_printf("\b \b");
            length = kept;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F ||
            (byte >= 0x80 && !editor_utf8(editor)))
            continue;
        if (length >= size - 1) {
            editor_beep(0);
            continue;
        }
        buf[length++] = static_cast<char>(byte);
        if (mask != 0 && masked_count(editor, buf, length - 1, length) != 0)
            parser_putchar(mask);
    }
}

}  // namespace

void editor_wipe(void *buf, size_t size) { base_wipe(buf, size); }

int editor_read_secret(editor_config_t *editor, const char *prompt, char *buf,
                       int size, int mask) {
    if (buf == nullptr || size <= 0)
        return -1;
    if (prompt != nullptr)
        parser_printf("%s", prompt);
    bool outermost = editor_begin_raw_read(editor);
    int length = read_secret_bytes(editor, buf, size, mask);
    editor_end_raw_read(editor, outermost);
    parser_printf("\n");
    if (length < 0) {
        editor_wipe(buf, static_cast<size_t>(size));
        return -1;
    }
    buf[length] = '\0';
    return length;
}

void editor_print_message(editor_config_t *editor, const char *text) {
    EditorSide *side = editor_side(editor);
    bool active = side != nullptr && side->line_active;
    if (active) {
        parser_putchar('\r');
        for (int i = 0; i < editor->screen_width - 2; i++)
            parser_putchar(' ');
        parser_putchar('\r');
    }
    size_t length = text != nullptr ? strlen(text) : 0;
    if (length > 0)
        parser_printf("%s", text);
    if (length == 0 || text[length - 1] != '\n')
        parser_putchar('\n');
    if (!active)
        return;
    editor->drawn_end = editor_prompt_length(editor);
    editor_scroll_display(0, editor);
}
