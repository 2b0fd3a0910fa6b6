// The pager's test bench: a grammar whose commands print lines, a context,
// and the output captured through the I/O vector.
#ifndef CLIPARSE_TESTS_PAGER_SUPPORT_H
#define CLIPARSE_TESTS_PAGER_SUPPORT_H

#include <string>
#include <vector>

#include "cliparse.h"
#include "pager/pager_private.h"
#include "support.h"

namespace pagertest {

constexpr uint32_t kString = 2, kEol = 5, kNumber = 7,
                   kKeyword = PARSER_NODE_KEYWORD;

// clang-format off
inline const parser_node_ops_t kOps[10] = {
    {}, {}, PARSER_NODE_OPS(string), {}, {}, PARSER_NODE_OPS(end_of_line),
    {}, PARSER_NODE_OPS(unsigned_number), {}, PARSER_NODE_OPS(keyword),
};
// clang-format on

// lines <n>: "line 1" to "line n"; say <word>: the word.
inline void print_lines(parser_config_t *, parser_results_t *results, void *) {
    for (uint64_t i = 1; i <= results->entries[1].value.u64; i++)
        parser_printf("line %u\n", static_cast<unsigned>(i));
}
inline void say(parser_config_t *, parser_results_t *results, void *) {
    parser_printf("%s\n", results->entries[1].value.string);
}

inline const parser_end_of_line_node_t kLinesEnd = {
    {kEol, nullptr, nullptr, "", 0}, print_lines, nullptr};
inline const parser_unsigned_number_node_t kCount = {
    {kNumber, &kLinesEnd.node, nullptr, "How many", 0}, 1000, 0};
inline const parser_end_of_line_node_t kSayEnd = {
    {kEol, nullptr, nullptr, "", 0}, say, nullptr};
inline const parser_node_t kWord = {kString, &kSayEnd.node, nullptr,
                                    "What to say", 0};
inline const parser_keyword_node_t kSay = {
    {kKeyword, &kWord, nullptr, "Print a word", 0}, "say", 0, 1, {2}, 0};
inline const parser_keyword_node_t kLines = {
    {kKeyword, &kCount.node, &kSay.node, "Print lines", 0},
    "lines",
    0,
    1,
    {1},
    0};
inline const parser_tree_t kTree = {&kLines.node, kOps};

// A pager on a terminal of the given page length, and its command context.
struct Bench {
    explicit Bench(int length = 5) : pager(parser_pager_create()) {
        context.ctx.tree = &kTree;
        parser_pager_set_terminal(pager, 1);
        parser_pager_set_length(pager, length);
    }
    ~Bench() { parser_pager_destroy(pager); }
    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;
    // The line run with the keys fed, and everything written.
    std::string run(const std::string &line, const std::string &keys = "") {
        io.feed(keys);
        status = parser_pager_parse_line(pager, line.c_str(), &context.ctx);
        return io.take();
    }
    test::IoCapture io;
    test::Context context;
    parser_pager_t *pager;
    int status = 0;
};

// An editor record on a line buffer of its own: 80 columns, prompt "> ".
struct EditorRecord {
    EditorRecord() : line(200) {
        editor_init_config(&editor);
        editor.prompt = "> ";
        editor.line = line.data();
        editor.line_max = 199;
        editor.screen_width = 80;
        editor.scroll_step = 20;
    }
    ~EditorRecord() { editor_cleanup_config(&editor); }
    EditorRecord(const EditorRecord &) = delete;
    EditorRecord &operator=(const EditorRecord &) = delete;
    std::vector<char> line;
    editor_config_t editor{};
};

// "line a" to "line b", each with its newline.
inline std::string lines(int a, int b) {
    std::string text;
    for (int i = a; i <= b; i++)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

}  // namespace pagertest

#endif  // CLIPARSE_TESTS_PAGER_SUPPORT_H
