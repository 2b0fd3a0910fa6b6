// Fuzz target: the editor under settings taken from the input: every key
// field (0, duplicates and all), screen widths, heights and scroll steps
// from the whole int range, prompts longer than the screen, the user's
// level, dot mode, the history size and the terminal options (key
// sequences, cancel and suspend, UTF-8), with window changes and messages
// between keys; then the synchronous read-and-parse loop (console-command
// logging on or off) or the event-loop one over the input's keys, over the
// grammar of every node type.
//
// Input: byte 0 the width, byte 1 the height, byte 2 the scroll step (each
// a byte value below 128, else one of the table's extremes), byte 3
// line_max, byte 4 flags (bit 0 dot mode, bits 1-2 the prompt, bit 3 level
// 15, bit 4 the synchronous loop, bit 5 logging, bits 6-7 history_max),
// bytes 5 to 22 the eighteen key fields in record order, byte 23 the
// options (bits 0-2; bit 3 a suspend hook that abandons the line), then
// the keys.  Among the keys, 0x1c and the byte after it change the window
// to that width, 0x1d prints a message above the line.
//
// Checked after every line (and, in the event loop, every key): the line
// is terminated at line_len and 0 <= cursor <= line_len <= line_max, the
// sizes lie in range; while the edited row is on the screen (one too
// narrow for the prompt shows the line alone), nothing is written in its
// last two columns and no backspace goes left of column 0 (with UTF-8 on
// a character may take several bytes or columns: the row is not checked).
#include <fcntl.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "../tests/reliability/reliability_grammar.h"
#include "cliparse.h"
#include "fuzz_check.h"
#include "fuzz_screen.h"

namespace {

constexpr size_t kSettings = 5 + 18 + 1;
constexpr int kMaxLines = 64;

editor_config_t *editor = nullptr;
const uint8_t *keys = nullptr;
size_t keys_left = 0;

const int32_t kExtremes[8] = {0, -1, INT_MIN, INT_MAX, 65535, 65536, 1, 1000};
int32_t size_from(uint8_t b) { return b < 128 ? b : kExtremes[b % 8]; }

// The next key; window changes and messages happen between keys.
int key_getchar() {
    for (;;) {
        if (keys_left == 0)
            return -1;
        keys_left--;
        uint8_t c = *keys++;
        if (c == 0x1c && keys_left > 0) {
            keys_left--;
            editor_set_window_size(editor, 24, size_from(*keys++));
        } else if (c == 0x1d) {
            editor_print_message(editor, "%s%n: a message, never a format");
        } else {
            return c;
        }
    }
}

const char *const kPrompts[4] = {
    nullptr, "> ", "router(config-if-a-very-long-mode-name)# ",
    "a prompt far longer than any screen it is shown on, which goes on and "
    "on past the width of the row until it wraps the terminal twice> "};
const uint32_t kHistoryMax[4] = {0, 1, 3, 10};

void check_record(const editor_config_t &ed) {
    fuzz_screen::check_line(ed);
    FUZZ_CHECK(ed.screen_width >= 1 && ed.screen_width <= 65535);
    FUZZ_CHECK(ed.screen_height >= 1 && ed.screen_height <= 65535);
    FUZZ_CHECK(ed.scroll_step >= 0 && ed.scroll_step <= ed.screen_width);
}

int abandon(void *) { return 1; }

void set_up(editor_config_t &ed, const uint8_t *data, char *line,
            int line_max) {
    memset(&ed, 0, sizeof ed);
    editor_init_config(&ed);
    ed.line = line;
    ed.line_max = line_max;
    ed.prompt = kPrompts[(data[4] >> 1) & 3];
    ed.dot_mode = data[4] & 1;
    ed.history_max = kHistoryMax[data[4] >> 6];
    ed.screen_width = size_from(data[0]);
    ed.screen_height = size_from(data[1]);
    ed.scroll_step = size_from(data[2]);
    // The eighteen key fields lie side by side, backspace_key first.
    static_assert(offsetof(editor_config_t, spare_key) -
                          offsetof(editor_config_t, backspace_key) ==
                      17,
                  "key fields");
    memcpy(&ed.backspace_key, data + 5, 18);
    if ((data[23] & 0xf) != 0 && editor_set_options(&ed, data[23] & 7) == 0 &&
        (data[23] & 8) != 0)
        editor_set_suspend_hook(&ed, abandon, nullptr);
}

// The synchronous loop: lines until the input ends.
void read_lines(parser_config_t *ctx, editor_config_t &ed) {
    for (int n = 0; n < kMaxLines && ed.eof == 0; n++) {
        // A read starts where the last output left the terminal's cursor
        // (after an error at Enter, behind the redrawn line); the row is
        // checked from its first redraw on.
        fuzz_screen::screen().on_row = false;
        editor_read_and_parse(ctx, &ed);
        check_record(ed);
    }
}

// The event loop: every key, then end of input once.
void read_keys(parser_config_t *ctx, editor_config_t &ed) {
    int new_line = 1;
    for (size_t left = keys_left + 1; left > 0; left--) {
        if (new_line != 0)
            fuzz_screen::screen().on_row = false;  // the client's prompt first
        editor_read_and_parse_async(ctx, &ed, &new_line);
        check_record(ed);
    }
}

// The synchronous read switches descriptor 0 to raw mode: never the
// terminal that runs the fuzzer.
void detach_stdin() {
    static bool done = false;
    if (done)
        return;
    done = true;
    int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0) {
        dup2(fd, 0);
        close(fd);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kSettings)
        return 0;
    detach_stdin();
    int line_max = 1 + data[3] % 64;
    keys = data + kSettings;
    keys_left = size - kSettings;

    fuzz_screen::use_screen(key_getchar);
    parser_log_console_cmds((data[4] & 0x20) != 0);

    auto *ctx =
        static_cast<parser_config_t *>(calloc(1, sizeof(parser_config_t)));
    FUZZ_CHECK(ctx != nullptr);
    parser_init_config(ctx);
    char buffer[512];
    ctx->buffer = buffer;
    ctx->buffer_size = sizeof buffer;
    ctx->tree = &reliability::kTree;
    ctx->alt_tree = &reliability::kTree;
    ctx->level = (data[4] & 8) != 0 ? 15 : 0;
    reliability::hostile() = reliability::Hostility();

    editor_config_t ed;
    char *line = static_cast<char *>(malloc(static_cast<size_t>(line_max) + 1));
    FUZZ_CHECK(line != nullptr);
    line[0] = '\0';
    set_up(ed, data, line, line_max);
    fuzz_screen::Screen &screen = fuzz_screen::screen();
    screen = fuzz_screen::Screen();
    screen.width = &ed.screen_width;
    // With UTF-8 a character may take several bytes or columns.
    screen.checked = (editor_get_options(&ed) & EDITOR_OPT_UTF8) == 0;
    editor = &ed;

    if ((data[4] & 0x10) != 0)
        read_lines(ctx, ed);
    else
        read_keys(ctx, ed);

    editor_cleanup_config(&ed);
    editor = nullptr;
    parser_cleanup_dyn_subtree_memory(nullptr, ctx);
    free(line);
    free(ctx);
    parser_log_console_cmds(0);
    parser_io_vector_set(nullptr);
    return 0;
}
