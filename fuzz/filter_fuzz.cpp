// Fuzz target: an output filter's expression through the pager's filter
// path (the cost check, regcomp, the message of a refused one) and, when it
// is taken, lines of output through it, long ones and many of them, so
// that it is compiled afresh on the way.
//
// Input: byte 0 the filters (bits 0-1: include, exclude, begin, or include
// then exclude with the same expression), bits 2-5 how many times the
// lines are written (1 to 16, within 16 KB in all), bit 6 the C.UTF-8
// locale (a multibyte one) instead of C; then the expression up to the
// first '\n'; then the lines.
//
// Checked: a taken expression has at most kPagerMaxExpression bytes; the
// memory the filter holds at once, compiling and matching, stays under
// kMostMemory (in a build with the sanitizer's allocator hooks); nothing
// is left on the pager after the command; an include filter over short
// lines keeps exactly the lines that regexec finds the expression in, as
// typed (the filter matches a form of its own).
#include <locale.h>
#include <regex.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cliparse.h"
#include "fuzz_check.h"
#include "fuzz_parse.h"
#include "pager/pager_private.h"

extern "C" {
// The sanitizer's allocator interface, when the build has it.
int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void *, size_t),
    void (*free_hook)(const volatile void *)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void *)
    __attribute__((weak));
}

namespace {

constexpr long long kMostMemory = 32ll << 20;
constexpr size_t kMostOutput = 16384;
constexpr size_t kMaxLines = 16;
// Lines short enough to match the expression as typed: glibc tries it from
// every byte.
constexpr size_t kShortLine = 128;

long long in_use = 0, most = 0;

void on_malloc(const volatile void *, size_t size) {
    in_use += static_cast<long long>(size);
    most = in_use > most ? in_use : most;
}

void on_free(const volatile void *block) {
    if (block != nullptr)
        in_use -= static_cast<long long>(__sanitizer_get_allocated_size(block));
}

bool count_memory() {
    static bool hooked =
        __sanitizer_install_malloc_and_free_hooks != nullptr &&
        __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    return hooked;
}

struct Command {
    parser_pager_t *pager;
    parser_config_t context;
    char buffer[64];
};

Command &command() {
    static Command *made = [] {
        static Command c{};
        c.pager = parser_pager_create();
        parser_pager_set_terminal(c.pager, 0);
        parser_init_config(&c.context);
        c.context.buffer = c.buffer;
        c.context.buffer_size = sizeof c.buffer;
        return &c;
    }();
    return *made;
}

// Adds the filters of byte 0; whether the expression was taken.
bool add_filters(Command &c, uint8_t flags, const char *expression) {
    static const int kKinds[4][2] = {
        {kPagerFilterInclude, 0},
        {kPagerFilterExclude, 0},
        {kPagerFilterBegin, 0},
        {kPagerFilterInclude, kPagerFilterExclude}};
    const int *kinds = kKinds[flags & 3];
    for (int i = 0; i < 2 && kinds[i] != 0; i++)
        if (!pager_add_filter(c.pager, &c.context, kinds[i], expression))
            return false;
    return true;
}

// What an include filter of the expression keeps of the lines, matched as
// typed; false when a line is too long to try.
bool expected_output(const char *expression,
                     const std::vector<std::string> &lines, size_t times,
                     std::string *out) {
    for (const std::string &line : lines)
        if (line.size() > kShortLine)
            return false;
    regex_t typed;
    if (regcomp(&typed, expression, REG_EXTENDED | REG_NOSUB) != 0)
        return false;
    std::string once;
    for (const std::string &line : lines)
        if (regexec(&typed, line.c_str(), 0, nullptr, 0) == 0)
            once += line + "\n";
    regfree(&typed);
    for (size_t i = 0; i < times; i++)
        *out += once;
    // The newline that starts a command's output is not filtered.
    if (!lines.empty() && lines[0].empty() && once.compare(0, 1, "\n") != 0)
        out->insert(0, "\n");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    fuzz_parse::use_sink();
    Command &c = command();
    std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    size_t newline = rest.find('\n');
    std::string expression = rest.substr(0, newline);
    expression.resize(strlen(expression.c_str()));
    std::vector<std::string> lines;
    if (newline != std::string::npos)
        fuzz_for_each_line(
            reinterpret_cast<const unsigned char *>(rest.data()) + newline + 1,
            rest.size() - newline - 1, kMaxLines,
            [&](const std::string &line) { lines.push_back(line); });
    size_t bytes = 1;
    for (const std::string &line : lines)
        bytes += line.size() + 1;
    size_t times = 1 + ((data[0] >> 2) & 15);
    size_t most_times = kMostOutput / bytes > 0 ? kMostOutput / bytes : 1;
    times = times < most_times ? times : most_times;

    bool multibyte =
        (data[0] & 0x40) != 0 && setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    bool counted = count_memory();
    long long start = in_use;
    most = in_use;
    fuzz_parse::seen().clear();
    parser_pager_begin(c.pager);
    bool taken = add_filters(c, data[0], expression.c_str());
    if (taken) {
        FUZZ_CHECK(expression.size() <= kPagerMaxExpression);
        for (size_t i = 0; i < times; i++)
            for (const std::string &line : lines)
                parser_printf("%s\n", line.c_str());
    }
    parser_pager_end(c.pager);
    FUZZ_CHECK(c.pager->filter_count == 0);
    FUZZ_CHECK(!counted || most - start < kMostMemory);
    std::string expected;
    if (taken && (data[0] & 3) == 0 &&
        expected_output(expression.c_str(), lines, times, &expected))
        FUZZ_CHECK(fuzz_parse::seen() == expected);
    if (multibyte)
        setlocale(LC_CTYPE, "C");
    return 0;
}
