// Fuzz target: the editor's asynchronous read-and-parse loop on random key
// bytes, over the grammar of every node type, with random screen widths,
// small line buffers, dot mode on and off and a small history.
//
// Input: byte 0 the screen width, byte 1 line_max, byte 2 flags (bit 0 dot
// mode, bits 1-2 the prompt, bits 3-4 history_max, bit 5 the second
// completion key, bit 6 a context buffer shorter than the line, bit 7 the
// alternate syntax), then the keys, one byte each; the input ends with end
// of input, in the middle of a line or not.
//
// Checked after every key: the line is terminated at line_len and
// 0 <= cursor <= line_len <= line_max; while the edited row is on the
// screen, no character is written in its last two columns, no backspace
// goes left of column 0, and the terminal's cursor stands at cursor_col.
// Messages and listings (from a newline or a text other than the row's
// redraw up to the next carriage return) are not checked: they are as wide
// as their text.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../tests/reliability/reliability_grammar.h"
#include "cliparse.h"
#include "fuzz_check.h"
#include "fuzz_screen.h"

namespace {

fuzz_screen::Screen &screen = fuzz_screen::screen();
int32_t width = 80;  // the screen's, which the editor record is told
const uint8_t *keys = nullptr;
size_t keys_left = 0;

int key_getchar() {
    if (keys_left == 0)
        return -1;
    keys_left--;
    return *keys++;
}

const char *const kPrompts[4] = {nullptr, "> ", "router(config)# ", "#"};
const uint32_t kHistoryMax[4] = {0, 1, 3, 10};

// A new line's prompt, as the client writes it before the first key.
void start_row(const editor_config_t &ed) {
    screen.on_row = true;
    screen.column =
        ed.prompt != nullptr ? static_cast<int>(strlen(ed.prompt)) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    screen = fuzz_screen::Screen();
    screen.width = &width;
    screen.on_row = true;
    const char *prompt = kPrompts[(data[2] >> 1) & 3];
    int prompt_len = prompt != nullptr ? static_cast<int>(strlen(prompt)) : 0;
    // The narrowest row still holds the prompt, both markers and a column.
    width = prompt_len + 9 + data[0] % 72;
    int line_max = 1 + data[1] % 48;
    keys = data + 3;
    keys_left = size - 3;

    fuzz_screen::use_screen(key_getchar);

    parser_config_t *ctx =
        static_cast<parser_config_t *>(calloc(1, sizeof(parser_config_t)));
    FUZZ_CHECK(ctx != nullptr);
    parser_init_config(ctx);
    uint32_t buffer_size = (data[2] & 0x40) != 0 ? 16 : 512;
    char *buffer = static_cast<char *>(malloc(buffer_size));
    FUZZ_CHECK(buffer != nullptr);
    ctx->buffer = buffer;
    ctx->buffer_size = buffer_size;
    ctx->tree = &reliability::kTree;
    ctx->alt_tree = &reliability::kTree;
    ctx->alt_syntax = (data[2] & 0x80) != 0 ? 1 : 0;
    reliability::hostile() = reliability::Hostility();

    editor_config_t ed;
    memset(&ed, 0, sizeof ed);
    editor_init_config(&ed);
    char *line = static_cast<char *>(malloc(static_cast<size_t>(line_max) + 1));
    FUZZ_CHECK(line != nullptr);
    line[0] = '\0';
    ed.line = line;
    ed.line_max = line_max;
    ed.prompt = prompt;
    ed.dot_mode = data[2] & 1;
    ed.history_max = kHistoryMax[(data[2] >> 3) & 3];
    ed.complete2_key = (data[2] & 0x20) != 0 ? 15 : 0;  // ^O
    ed.screen_width = width;
    ed.scroll_step = width / 4;
    ed.backspace_key = 127;  // fixed, whatever terminal runs the fuzzer
    ed.backspace2_key = 8;
    ed.word_erase_key = 23;
    ed.kill_key = 21;

    int new_line = 1;
    start_row(ed);
    // Every key, then end of input once.
    for (size_t left = keys_left + 1; left > 0; left--) {
        editor_read_and_parse_async(ctx, &ed, &new_line);
        fuzz_screen::check_line(ed);
        if (new_line != 0) {
            start_row(ed);
        } else if (screen.on_row) {
            FUZZ_CHECK(screen.column == ed.cursor_col);
        }
    }

    editor_cleanup_config(&ed);
    parser_cleanup_dyn_subtree_memory(nullptr, ctx);
    free(line);
    free(buffer);
    free(ctx);
    parser_io_vector_set(nullptr);
    return 0;
}
