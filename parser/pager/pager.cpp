// The pager record and the paging stage: a command's output stops at
// --More-- when it fills the screen.  While a command runs, the I/O vector
// points at this file's hooks, which pass the output through the filters
// and the pages on to the vector that was installed before.
// May call: the output services, the terminal and libc.

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "base/base_private.h"
#include "cliparse.h"
#include "pager/pager_private.h"

namespace {

// The pager whose hooks are installed: the hooks take no argument, so this
// is the pager's one word outside its record (one per thread, so that
// sessions on threads of their own each page their own output).
PAGER_THREAD_LOCAL parser_pager_t *active_pager;

constexpr char kMore[] = "--More--";
// Back to the start of the row, over the eight characters, and back.
constexpr char kMoreErase[] = "\r        \r";
constexpr int kDefaultRows = 24;

int hook_putchar(int c) {
    parser_pager_t *pager = active_pager;
    if (pager->filter_count > 0)
        pager_filter_char(pager, c);
    else
        pager_page_char(pager, c);
    return static_cast<unsigned char>(c);
}

// Short of memory for a long text, its first part is kept.
CLIPARSE_PRINTF(1, 0) int hook_vprintf(const char *format, va_list args) {
    BaseText out;
    base_format(&out, format, args);
    for (int i = 0; i < out.length; i++)
        hook_putchar(out.text[i]);
    base_release(&out);
    return out.length;
}

// Lines of one page: the screen's rows (read again at every page, so the
// page follows a resize; a session's own terminal inside a session) or
// the set length, less the --More-- row.
int page_lines(const parser_pager_t *pager) {
    if (pager->length == 0 || pager->terminal == 0)
        return -1;
    int rows = pager->length;
    if (rows < 0) {
        int columns = 0;
        if (base_tty_winsize(base_tty_fd(), &rows, &columns) != 0 || rows <= 0)
            rows = kDefaultRows;
    }
    return rows > 1 ? rows - 1 : 1;
}

// One key at --More--, read through the vector in force before the pager
// with the terminal in the editor's raw mode.
int read_more_key() {
    fflush(stdout);  // the library never flushes; the prompt must show
    if (base_tty_raw_in_force())  // a session's: nothing to save or restore
        return parser_getchar();
    editor_config_t terminal{};  // only its saved terminal state is used
    bool saved = editor_save_tty_state(&terminal) == 0;
    if (saved)
        editor_set_tty_raw(&terminal);
    int c = parser_getchar();
    if (saved)
        editor_restore_tty_state(&terminal);
    return c;
}

// Waits at --More--: space gives a page, Enter a line, q (or ^C, or the
// end of the input) ends the output; other keys ring the bell.  A 0 is no
// key yet (a hook's wait that timed out, a continue after a stop).
void more_prompt(parser_pager_t *pager) {
    pager_sink_write(pager, kMore);
    for (;;) {
        int c = read_more_key();
        if (c == 0)
            continue;
        if (c == ' ') {
            pager->rows = 0;
            pager->limit = page_lines(pager);
        } else if (c == '\r' || c == '\n') {
            pager->limit = pager->rows + 1;
        } else if (c == 'q' || c == 'Q' || c == 3 || c < 0) {
            pager->discarding = true;
        } else {
            pager_sink_putchar(pager, '\a');
            continue;
        }
        break;
    }
    pager_sink_write(pager, kMoreErase);
}

}  // namespace

// The library's own output, with the vector that was in force before the
// pager's hooks (so every fallback of that vector applies).
void pager_sink_putchar(parser_pager_t *pager, int c) {
    parser_io_vector_t *vector = pager->hooked;
    parser_io_vector_t hooks = *vector;
    *vector = pager->sink;
    parser_putchar(c);
    *vector = hooks;
}

void pager_sink_write(parser_pager_t *pager, const char *text) {
    while (*text != '\0')
        pager_sink_putchar(pager, *text++);
}

void pager_page_char(parser_pager_t *pager, int c) {
    if (pager->discarding)
        return;
    if (pager->limit >= 0 && pager->rows >= pager->limit) {
        more_prompt(pager);
        if (pager->discarding)
            return;
    }
    pager_sink_putchar(pager, c);
    if (c == '\n')
        pager->rows++;
}

parser_pager_t *parser_pager_create(void) {
    auto *pager =
        static_cast<parser_pager_t *>(calloc(1, sizeof(parser_pager_t)));
    if (pager == nullptr)
        return nullptr;
    pager->length = PARSER_PAGER_SCREEN;
    pager->vector = &parser_io;
    pager->terminal = isatty(0) != 0 && isatty(1) != 0 ? 1 : 0;
    return pager;
}

void parser_pager_destroy(parser_pager_t *pager) {
    if (pager == nullptr)
        return;
    if (pager->running != 0)
        parser_pager_end(pager);
    base_free_wiped(pager->line, pager->line_cap);
    free(pager);
}

void parser_pager_set_length(parser_pager_t *pager, int rows) {
    pager->length = rows;
}

void parser_pager_set_terminal(parser_pager_t *pager, int is_terminal) {
    pager->terminal = is_terminal;
}

void parser_pager_set_vector(parser_pager_t *pager,
                             parser_io_vector_t *vector) {
    pager->vector = vector != nullptr ? vector : &parser_io;
}

void parser_pager_begin(parser_pager_t *pager) {
    if (pager->running++ != 0)
        return;
    pager->hooked = pager->vector;
    pager->sink = *pager->hooked;
    pager->outer = active_pager;
    active_pager = pager;
    pager->rows = 0;
    pager->limit = page_lines(pager);
    pager->discarding = false;
    pager->output_started = false;
    pager->line_len = 0;
    pager->counted = 0;
    pager->hooked->io_putchar = hook_putchar;
    pager->hooked->io_vprintf = hook_vprintf;
}

void parser_pager_end(parser_pager_t *pager) {
    if (pager->running == 0 || --pager->running != 0)
        return;
    pager_filter_finish(pager);
    pager_clear_filters(pager);
    *pager->hooked = pager->sink;
    active_pager = pager->outer;
    pager->outer = nullptr;
}
