// What the engine and grammar fuzz targets do with one line on a grammar:
// parse it in both modes (with a word limit), then do what completion and
// help do where the match-only parse stopped (counting, maximal expansion,
// both listings and the help for that level), and finally the simple front
// end.
//
// Checked after every call: statuses lie in 1 to 6 and are stored; the
// state stack is empty and no listing is left open; the breadcrumbs fit
// their record; a parse that filled results leaves no generated subtree;
// the maximal expansion is terminated inside its buffer; the counts are
// not negative.  Untraced, the lines run again with the grammar declared
// unchanging (indexed), twice, and must give the same statuses, stops,
// counts and output (on every input, or on the sample a target chooses).
#ifndef CLIPARSE_FUZZ_PARSE_H
#define CLIPARSE_FUZZ_PARSE_H

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "cliparse.h"
#include "fuzz_check.h"

namespace fuzz_parse {

// What a run of lines showed: its output and, after each call, its status,
// stop and counts, compared between the grammar walked and declared.
inline std::string &seen() {
    static std::string s;
    return s;
}
inline void note(const char *what, long value) {
    seen() += what;
    seen() += std::to_string(value);
}

inline int sink_getchar() { return -1; }
inline int sink_putchar(int c) {
    seen() += static_cast<char>(c);
    return c & 0xff;
}
// Formats every text as a terminal would see it, so that a bad argument
// shows, and keeps its start.
__attribute__((format(printf, 1, 0))) inline int sink_vprintf(
    const char *format, va_list args) {
    char text[256];
    int n = vsnprintf(text, sizeof text, format, args);
    seen() += text;
    return n;
}

// Sends all output to the sink above.
inline void use_sink() {
    static const parser_io_vector_t sink = {sink_getchar, sink_putchar,
                                            sink_vprintf};
    parser_io_vector_set(&sink);
}

struct Shape {
    int word_limit = 0;
    unsigned size_mode = 0;  // 0: 512 bytes, 1: exactly enough, 2: short,
                             // 3: tiny
    unsigned size_param = 0;
    int verbose = 0;
    // The lines again with the grammars declared (a target may compare so
    // on a sample of its inputs only).
    bool declared = true;
};

inline uint32_t buffer_size_for(size_t len, const Shape &shape) {
    switch (shape.size_mode) {
    case 0:
        return 512;
    case 1:
        return static_cast<uint32_t>(len + 3);  // exactly enough
    case 2:
        return static_cast<uint32_t>(len + 3 - shape.size_param % 4);
    default:
        return shape.size_param % 16;
    }
}

inline void check_settled(const parser_config_t &ctx) {
    FUZZ_CHECK(ctx.stack_depth == 0);
    FUZZ_CHECK(ctx.help_collecting == 0);
    FUZZ_CHECK(ctx.help_list == nullptr);
}

inline void check_status(const parser_config_t &ctx, int status) {
    FUZZ_CHECK(status >= PARSER_SUCCESS && status <= PARSER_BAD_INPUT);
    FUZZ_CHECK(ctx.status == status);
    FUZZ_CHECK(ctx.error_text != nullptr);
    note(" status ", status);
    note(" @", ctx.stop_index);
    FUZZ_CHECK(ctx.breadcrumbs == nullptr ||
               (ctx.breadcrumbs->count >= 0 &&
                ctx.breadcrumbs->count <= PARSER_MAX_BREADCRUMBS));
    check_settled(ctx);
}

// One parse, through the word-limited driver when a limit is set.
inline int parse(parser_config_t &ctx, const std::string &line, int match_only,
                 int word_limit) {
    if (word_limit == 0)
        return parser_parse_string(line.c_str(), &ctx, match_only);
    int status = parser_convert_to_words(line.c_str(), &ctx);
    if (status != PARSER_SUCCESS)
        return status;
    return parser_parse_words(&ctx, match_only, word_limit);
}

// What the completion and help keys do where a match-only parse stopped.
inline void complete_and_list(parser_config_t &ctx, const Shape &shape) {
    const char *word = ctx.word != nullptr ? ctx.word : "";
    const parser_node_t *list = ctx.stop_level;
    int no_match = -1, match = -1, possible = -1;
    parser_count_expansions(word, list, &ctx, &no_match, &match, &possible);
    FUZZ_CHECK(no_match >= 0 && match >= 0 && possible >= 0);
    note(" counts ", no_match);
    note(" ", match);
    note(" ", possible);
    check_settled(ctx);

    size_t size = shape.size_param % 40;
    char *buffer = static_cast<char *>(malloc(size == 0 ? 1 : size));
    FUZZ_CHECK(buffer != nullptr);
    char *got = parser_expand_maximal(word, list, &ctx, buffer, size);
    FUZZ_CHECK(got == nullptr || got == buffer);
    if (got != nullptr)
        FUZZ_CHECK(memchr(buffer, '\0', size) != nullptr);
    free(buffer);
    check_settled(ctx);

    FUZZ_CHECK(parser_display_expansions(word, list, &ctx, 0) >= 0);
    check_settled(ctx);
    FUZZ_CHECK(parser_display_expansions(word, list, &ctx, 1) >= 0);
    check_settled(ctx);
    parser_display_help_for_level(list, &ctx);
    check_settled(ctx);
}

inline void run_line(parser_config_t &ctx, const std::string &line,
                     const Shape &shape) {
    uint32_t size = buffer_size_for(line.size(), shape);
    // Exactly `size` bytes, so that any access past them is caught.
    char *buffer = static_cast<char *>(malloc(size == 0 ? 1 : size));
    FUZZ_CHECK(buffer != nullptr);
    ctx.buffer = buffer;
    ctx.buffer_size = size;

    int status = parse(ctx, line, 0, shape.word_limit);
    check_status(ctx, status);
    FUZZ_CHECK(ctx.dyn_subtrees.count == 0);

    status = parse(ctx, line, 1, shape.word_limit);
    check_status(ctx, status);
    if (status != PARSER_BAD_INPUT)
        complete_and_list(ctx, shape);

    // (its verbose help may leave generated subtrees, as any listing does)
    status = parser_parse_line_simple(line.c_str(), &ctx, shape.verbose);
    check_status(ctx, status);

    parser_cleanup_dyn_subtree_memory(nullptr, &ctx);
    FUZZ_CHECK(ctx.dyn_subtrees.count == 0);
    free(buffer);
}

// Runs the lines of the input's rest (at most max_lines) on a fresh context
// over the grammar; returns what they showed.
inline std::string run_lines_once(const parser_tree_t *tree,
                                  const parser_tree_t *alt_tree, int alt_syntax,
                                  int level, const uint8_t *data, size_t size,
                                  size_t max_lines, const Shape &shape) {
    seen().clear();
    auto *ctx =
        static_cast<parser_config_t *>(calloc(1, sizeof(parser_config_t)));
    FUZZ_CHECK(ctx != nullptr);
    parser_init_config(ctx);
    ctx->tree = tree;
    ctx->alt_tree = alt_tree;
    ctx->alt_syntax = alt_syntax;
    ctx->level = level;
    fuzz_for_each_line(data, size, max_lines, [&](const std::string &line) {
        run_line(*ctx, line, shape);
    });
    free(ctx);
    return seen();
}

// Declares the grammars unchanging (on) or withdraws them.
inline void declare(const parser_tree_t *tree, const parser_tree_t *alt_tree,
                    int on) {
    FUZZ_CHECK(parser_index_tree(tree, on) == 0);
    if (alt_tree != nullptr && alt_tree != tree)
        FUZZ_CHECK(parser_index_tree(alt_tree, on) == 0);
}

// Runs the lines; untraced (and unless the shape says not), again with the
// grammars declared (twice: the second run meets the indexes the first
// built), which must show the same.  Then ends the run: trace off, hooks
// cleared.
inline void run_lines(const parser_tree_t *tree, const parser_tree_t *alt_tree,
                      int alt_syntax, int level, const uint8_t *data,
                      size_t size, size_t max_lines, const Shape &shape) {
    std::string walked = run_lines_once(tree, alt_tree, alt_syntax, level, data,
                                        size, max_lines, shape);
    if (parser_debug_level == 0 && shape.declared) {
        declare(tree, alt_tree, 1);
        for (int run = 0; run < 2; run++)
            FUZZ_CHECK(run_lines_once(tree, alt_tree, alt_syntax, level, data,
                                      size, max_lines, shape) == walked);
        declare(tree, alt_tree, 0);
    }
    parser_debug_level = 0;
    parser_io_vector_set(nullptr);
}

}  // namespace fuzz_parse

#endif  // CLIPARSE_FUZZ_PARSE_H
