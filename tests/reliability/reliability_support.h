// An editor on the reliability grammar, driven key by key through the
// asynchronous read-and-parse front end, as an event loop drives it.
#ifndef CLIPARSE_TESTS_RELIABILITY_SUPPORT_H
#define CLIPARSE_TESTS_RELIABILITY_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_support.h"
#include "reliability_grammar.h"
#include "support.h"

namespace reliability {

// How often a text occurs in the output.
inline size_t count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + 1))
        n++;
    return n;
}

struct AsyncEditor {
    explicit AsyncEditor(int width = 40, int line_max = 64,
                         uint32_t buffer = 512)
        : t(buffer), line(static_cast<size_t>(line_max) + 1) {
        t.ctx.tree = &kTree;
        editor_init_config(&ed);
        ed.line = line.data();
        ed.line_max = line_max;
        ed.screen_width = width;
        ed.scroll_step = width / 4;
    }
    ~AsyncEditor() { finish(); }
    AsyncEditor(const AsyncEditor &) = delete;
    AsyncEditor &operator=(const AsyncEditor &) = delete;

    // One call per key; the line stays well formed after every one.
    void keys(const std::string &bytes) {
        io.feed(bytes);
        for (size_t i = 0; i < bytes.size(); i++) {
            editor_read_and_parse_async(&t.ctx, &ed, &new_line);
            ASSERT_LE(0, ed.cursor);
            ASSERT_LE(ed.cursor, ed.line_len);
            ASSERT_LE(ed.line_len, ed.line_max);
            ASSERT_EQ(ed.line[ed.line_len], '\0');
        }
    }
    // Releases the history and the generated subtrees (repeatable).
    void finish() {
        editor_cleanup_config(&ed);
        parser_cleanup_dyn_subtree_memory(nullptr, &t.ctx);
    }

    test::NoTerminal no_terminal;
    test::IoCapture io;
    test::Context t;
    std::vector<char> line;
    editor_config_t ed{};
    int new_line = 1;
};

}  // namespace reliability

#endif  // CLIPARSE_TESTS_RELIABILITY_SUPPORT_H
