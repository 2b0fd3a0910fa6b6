// The terminal as far as the editor's row is concerned, for the editor fuzz
// targets: it follows the column that the library's output leaves the
// cursor at and checks that, while the edited row is on the screen,
// nothing is written in its last two columns and no backspace goes left of
// column 0.  Escape sequences move no column.  The row begins at a
// carriage return and ends at a newline or at any other formatted text (a
// message, a listing, the prompt of a new line), which is not checked: it
// is as wide as its text.
#ifndef CLIPARSE_FUZZ_SCREEN_H
#define CLIPARSE_FUZZ_SCREEN_H

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

#include "cliparse.h"
#include "fuzz_check.h"

namespace fuzz_screen {

struct Screen {
    const int32_t *width = nullptr;  // the editor's screen_width
    int column = 0;
    bool on_row = false;
    bool checked = true;  // false while a row's bytes are not its columns
    bool escape = false;  // inside an escape sequence
};

inline Screen &screen() {
    static Screen s;
    return s;
}

inline void show(unsigned char c) {
    Screen &s = screen();
    if (s.escape || c == 0x1b) {
        s.escape =
            c == 0x1b || !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        return;
    }
    bool check = s.on_row && s.checked;
    switch (c) {
    case '\n':
        s.on_row = false;
        s.column = 0;
        return;
    case '\r':
        s.on_row = true;
        s.column = 0;
        return;
    case '\a':
        return;
    case '\b':
        if (check)
            FUZZ_CHECK(s.column > 0);
        if (s.column > 0)
            s.column--;
        return;
    default:
        if (check)
            FUZZ_CHECK(s.column < *s.width - 2);
        s.column++;
    }
}

inline int screen_putchar(int c) {
    show(static_cast<unsigned char>(c));
    return c & 0xff;
}

__attribute__((format(printf, 1, 0))) inline int screen_vprintf(
    const char *format, va_list args) {
    char text[512];
    int n = vsnprintf(text, sizeof text, format, args);
    if (n > 0 && text[0] != '\r')
        screen().on_row = false;
    for (int i = 0; i < n && i < static_cast<int>(sizeof text) - 1; i++)
        show(static_cast<unsigned char>(text[i]));
    return n;
}

// The line fields of an editor record after any key.
inline void check_line(const editor_config_t &ed) {
    FUZZ_CHECK(0 <= ed.cursor);
    FUZZ_CHECK(ed.cursor <= ed.line_len);
    FUZZ_CHECK(ed.line_len <= ed.line_max);
    FUZZ_CHECK(ed.line[ed.line_len] == '\0');
}

// Output to the screen model, input from `getchar`.
inline void use_screen(int (*getchar)(void)) {
    parser_io_vector_t io = {getchar, screen_putchar, screen_vprintf};
    parser_io_vector_set(&io);
}

}  // namespace fuzz_screen

#endif  // CLIPARSE_FUZZ_SCREEN_H
