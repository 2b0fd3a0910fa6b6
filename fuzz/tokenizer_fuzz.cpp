// Fuzz target: the tokenizer on arbitrary lines, alternate syntax off, on
// (1) and merely nonzero (2, 3), with buffers of exactly the needed size,
// one byte short, tiny, or roomy.  Several lines of one input go through
// the same context in turn, as a shell's lines do.
//
// Input: byte 0 selects the syntax (bits 0-1) and the buffer size (bits
// 2-3), byte 1 is a size parameter, the rest is lines separated by '\n'
// (a NUL ends a line early, as it would in C text).
//
// Checked after every call: the status is 1 or 6 and stored; a refused
// length changes nothing, not even the buffer; every stored word lies
// inside the buffer, is terminated there, follows the previous one, and
// its offset points at it; at most 50 words; the word kind is one of -1,
// 2 to 5 and stays -1 outside the alternate syntax; chassis_line never
// falls back to 0; for plain lines the words are the blank-separated ones;
// only the terminator word begins with a carriage return (a line with
// another such word is refused, pointing at it); and parser_string_to_argv
// gives the same words as copies.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "cliparse.h"
#include "fuzz_check.h"

namespace {

constexpr size_t kMaxLines = 8;

struct Shape {
    int alt_syntax;
    unsigned size_mode;
    unsigned size_param;
};

uint32_t buffer_size_for(size_t len, const Shape &shape) {
    switch (shape.size_mode) {
    case 0:
        return static_cast<uint32_t>(len + 3);  // exactly enough
    case 1:
        return static_cast<uint32_t>(len + 2);  // one byte short
    case 2:
        return shape.size_param % 16;  // tiny, possibly zero
    default:
        return static_cast<uint32_t>(len + 3 + shape.size_param);
    }
}

// Words of a line without quotes, escapes or parentheses: blank-separated
// (dots too in the alternate syntax), the terminator word last.
std::vector<std::string> plain_words(const std::string &line, bool dots) {
    std::string text = line + " \r";
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < text.size() && words.size() < PARSER_MAX_WORDS) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            pos++;
        if (pos == text.size())
            break;
        size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' &&
               !(dots && text[end] == '.'))
            end++;
        words.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

bool is_plain(const std::string &line, int alt_syntax) {
    for (char c : line)
        if (c == '"' || c == '\\' || (alt_syntax != 0 && c == '('))
            return false;
    return true;
}

// Every word terminated inside the buffer, in order, at its offset.
void check_words(const parser_config_t &ctx, const char *buffer,
                 uint32_t size) {
    FUZZ_CHECK(ctx.word_count >= 0 && ctx.word_count <= PARSER_MAX_WORDS);
    const char *previous_end = nullptr;
    for (int i = 0; i < ctx.word_count; i++) {
        const char *word = ctx.words[i];
        FUZZ_CHECK(word >= buffer && word < buffer + size);
        FUZZ_CHECK(buffer + ctx.word_offsets[i] == word);
        const void *nul = memchr(word, '\0', size - (word - buffer));
        FUZZ_CHECK(nul != nullptr);
        FUZZ_CHECK(previous_end == nullptr || word > previous_end);
        previous_end = static_cast<const char *>(nul);
    }
}

// The words of a successful ordinary-syntax line, as parser_string_to_argv
// copies them: all but the terminator word.
void check_argv(const parser_config_t &ctx, const std::string &line) {
    char **argv = nullptr;
    int n = parser_string_to_argv(line.c_str(), &argv);
    int expected = ctx.word_count;
    if (expected > 0 && ctx.words[expected - 1] == ctx.buffer + line.size() + 1)
        expected--;  // the terminator word at the appended carriage return
    FUZZ_CHECK(n == expected);
    for (int i = 0; i < n; i++) {
        FUZZ_CHECK(strcmp(argv[i], ctx.words[i]) == 0);
        free(argv[i]);
    }
    if (n > 0)
        free(argv);
}

struct Snapshot {
    int32_t word_count;
    char *words[PARSER_MAX_WORDS];
    uint16_t offsets[PARSER_MAX_WORDS];
    int32_t word_kind;
    int32_t in_parens;
    int32_t chassis_line;
    const char *word;
};

Snapshot snapshot(const parser_config_t &ctx) {
    Snapshot s;
    s.word_count = ctx.word_count;
    memcpy(s.words, ctx.words, sizeof s.words);
    memcpy(s.offsets, ctx.word_offsets, sizeof s.offsets);
    s.word_kind = ctx.word_kind;
    s.in_parens = ctx.in_parens;
    s.chassis_line = ctx.chassis_line;
    s.word = ctx.word;
    return s;
}

bool unchanged(const Snapshot &s, const parser_config_t &ctx) {
    return s.word_count == ctx.word_count &&
           memcmp(s.words, ctx.words, sizeof s.words) == 0 &&
           memcmp(s.offsets, ctx.word_offsets, sizeof s.offsets) == 0 &&
           s.word_kind == ctx.word_kind && s.in_parens == ctx.in_parens &&
           s.chassis_line == ctx.chassis_line && s.word == ctx.word;
}

void tokenize_line(parser_config_t &ctx, const std::string &line,
                   const Shape &shape) {
    uint32_t size = buffer_size_for(line.size(), shape);
    // Exactly `size` bytes, so that any write or read past them is caught.
    char *buffer = static_cast<char *>(malloc(size == 0 ? 1 : size));
    FUZZ_CHECK(buffer != nullptr);
    memset(buffer, 'Z', size == 0 ? 1 : size);
    ctx.buffer = buffer;
    ctx.buffer_size = size;
    ctx.status = 0;
    const Snapshot before = snapshot(ctx);

    int status = parser_convert_to_words(line.c_str(), &ctx);
    FUZZ_CHECK(status == PARSER_SUCCESS || status == PARSER_BAD_INPUT);
    FUZZ_CHECK(ctx.status == status);
    FUZZ_CHECK(before.chassis_line == 0 || ctx.chassis_line == 1);
    bool fits = line.size() + 3 <= size;
    if (!fits) {
        FUZZ_CHECK(status == PARSER_BAD_INPUT);
        FUZZ_CHECK(strcmp(ctx.error_text, "Line too long.") == 0);
        FUZZ_CHECK(unchanged(before, ctx));
        for (uint32_t i = 0; i < size; i++)
            FUZZ_CHECK(buffer[i] == 'Z');  // the buffer was not written
        free(buffer);
        return;
    }
    check_words(ctx, buffer, size);
    FUZZ_CHECK(
        ctx.word_kind == -1 ||
        (ctx.alt_syntax == 1 && ctx.word_kind >= 2 && ctx.word_kind <= 5));
    const char *terminator = buffer + line.size() + 1;
    if (status == PARSER_BAD_INPUT) {
        bool early_end =
            strcmp(ctx.error_text, "Carriage return inside line.") == 0;
        FUZZ_CHECK(
            early_end || strcmp(ctx.error_text, "Invalid '' escape.") == 0 ||
            strcmp(ctx.error_text, "No closing quote found in line.") == 0);
        FUZZ_CHECK(ctx.word >= buffer && ctx.word < buffer + size);
        FUZZ_CHECK(!early_end ||
                   (ctx.word[0] == '\r' && ctx.word != terminator));
    } else {
        FUZZ_CHECK(ctx.word_count >= 1);
        for (int i = 0; i < ctx.word_count; i++)
            FUZZ_CHECK(ctx.words[i][0] != '\r' || ctx.words[i] == terminator);
        if (is_plain(line, ctx.alt_syntax)) {
            std::vector<std::string> words =
                plain_words(line, ctx.alt_syntax != 0);
            FUZZ_CHECK(words.size() == static_cast<size_t>(ctx.word_count));
            for (size_t i = 0; i < words.size(); i++)
                FUZZ_CHECK(words[i] == ctx.words[i]);
        }
        if (ctx.alt_syntax == 0)
            check_argv(ctx, line);
    }
    free(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    Shape shape;
    shape.alt_syntax = data[0] & 3;
    shape.size_mode = (data[0] >> 2) & 3;
    shape.size_param = data[1];

    parser_config_t *ctx =
        static_cast<parser_config_t *>(calloc(1, sizeof(parser_config_t)));
    FUZZ_CHECK(ctx != nullptr);
    parser_init_config(ctx);
    ctx->alt_syntax = shape.alt_syntax;

    fuzz_for_each_line(
        data + 2, size - 2, kMaxLines,
        [&](const std::string &line) { tokenize_line(*ctx, line, shape); });
    free(ctx);
    return 0;
}
