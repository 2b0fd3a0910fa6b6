// The filter stage: a command's output, line by line, through the chain of
// include, exclude, begin and count filters (POSIX extended regular
// expressions, within the bounds of expression.cpp), on to the paging
// stage.
// May call: the output services, the paging stage and libc.

#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/base_private.h"
#include "cliparse.h"
#include "pager/pager_private.h"

namespace {

// Bytes of a line that a filter matches.  Compiled as "^(.)*(RE)", an
// expression is tried from the line's start only, so glibc builds at most
// one state of its automaton per byte (tried from every byte, four lines of
// 256 took 140 MB); this keeps one line's states within a few MB.
constexpr size_t kMatchedBytes = 1024;
// Bytes a filter matches before it is compiled afresh: glibc keeps every
// state it has built until regfree.
constexpr size_t kFreshAfter = 2048;

bool matches(PagerFilter &filter, const char *line, size_t len) {
    if (filter.matched > kFreshAfter) {
        regex_t fresh;
        // The compiled form lives behind the record's pointers, so the
        // record moves; when memory is short the old one goes on.
        if (pager_compile_form(&fresh, filter.form) == 0) {
            regfree(&filter.expression);
            filter.expression = fresh;
        }
        filter.matched = 0;
    }
    filter.matched += len + 1;
    return regexec(&filter.expression, line, 0, nullptr, 0) == 0;
}

// Whether the line passes every filter; a count filter takes the lines that
// reach it (it is always the last).
bool passes(parser_pager_t *pager, const char *line, size_t len) {
    for (int i = 0; i < pager->filter_count; i++) {
        PagerFilter &filter = pager->filters[i];
        switch (filter.kind) {
        case kPagerFilterInclude:
            if (!matches(filter, line, len))
                return false;
            break;
        case kPagerFilterExclude:
            if (matches(filter, line, len))
                return false;
            break;
        case kPagerFilterBegin:
            if (!filter.begun && !matches(filter, line, len))
                return false;
            filter.begun = true;
            break;
        default:
            pager->counted++;
            return false;
        }
    }
    return true;
}

void page_text(parser_pager_t *pager, const char *text, size_t len) {
    for (size_t i = 0; i < len; i++)
        pager_page_char(pager, text[i]);
}

// Room for one more character and the NUL; false when memory is short.
// The NUL always fits: a character goes in only with room for one after it.
// The output may echo what was typed: the old block is wiped as it goes.
bool grow_line(parser_pager_t *pager) {
    if (pager->line_len + 2 <= pager->line_cap)
        return true;
    size_t cap = pager->line_cap == 0 ? 128 : pager->line_cap * 2;
    auto *line =
        static_cast<char *>(base_grow_wiped(pager->line, pager->line_len, cap));
    if (line == nullptr)
        return false;
    pager->line = line;
    pager->line_cap = cap;
    return true;
}

// The collected line through the chain; newline says whether it ended
// with one.
void pass_line(parser_pager_t *pager, bool newline) {
    char empty[1] = "";
    char *text = pager->line != nullptr ? pager->line : empty;
    size_t len = pager->line_len;
    size_t cut = len < kMatchedBytes ? len : kMatchedBytes;
    text[len] = '\0';
    char kept = text[cut];
    text[cut] = '\0';
    bool passed = passes(pager, text, cut);
    text[cut] = kept;
    if (passed) {
        page_text(pager, text, len);
        if (newline)
            pager_page_char(pager, '\n');
    }
    pager->line_len = 0;
    pager->line_cut = false;
}

// The expression checked, compiled as typed (libc's reason when it is bad),
// then compiled in the form it matches in.
int compile(PagerFilter &filter, const char *expression) {
    filter.matched = 0;
    int failed = pager_check_expression(expression, filter.form);
    if (failed == 0)
        failed = regcomp(&filter.expression, expression, kPagerRegexFlags);
    if (failed == 0) {
        regfree(&filter.expression);
        failed = pager_compile_form(&filter.expression, filter.form);
    }
    return failed;
}

}  // namespace

void pager_filter_char(parser_pager_t *pager, int c) {
    if (pager->discarding)
        return;
    // The newline that the end-of-line node writes ends the command's own
    // line on the screen: it is not the command's output.
    bool first = !pager->output_started;
    pager->output_started = true;
    if (first && c == '\n') {
        pager_page_char(pager, c);
        return;
    }
    if (c == '\n') {
        pass_line(pager, true);
        return;
    }
    if (grow_line(pager)) {
        pager->line[pager->line_len++] = static_cast<char>(c);
    } else if (!pager->line_cut) {
        // Straight to the sink: the library's output would come back here.
        pager_sink_write(pager,
                         "XXX Little memory remains.  Output line cut.\n");
        pager->line_cut = true;
    }
}

void pager_filter_finish(parser_pager_t *pager) {
    if (pager->filter_count == 0)
        return;
    if (pager->line_len > 0)
        pass_line(pager, false);
    if (pager->filters[pager->filter_count - 1].kind != kPagerFilterCount)
        return;
    char text[48];
    int n =
        snprintf(text, sizeof text, "Number of lines: %ld\n", pager->counted);
    page_text(pager, text, static_cast<size_t>(n));
}

bool pager_add_filter(parser_pager_t *pager, parser_config_t *context, int kind,
                      const char *expression) {
    if (pager->filter_count == kPagerMaxFilters) {
        parser_error(context, "Too many filters.\n");
        return false;
    }
    PagerFilter &filter = pager->filters[pager->filter_count];
    filter.kind = kind;
    filter.begun = false;
    if (kind != kPagerFilterCount) {
        int failed = compile(filter, expression);
        if (failed != 0) {
            char reason[128];
            regerror(failed, &filter.expression, reason, sizeof reason);
            parser_error(context, "Bad regular expression '%s': %s.\n",
                         BaseQuotedText(expression).c_str(), reason);
            return false;
        }
    }
    pager->filter_count++;
    return true;
}

void pager_clear_filters(parser_pager_t *pager) {
    for (int i = 0; i < pager->filter_count; i++)
        if (pager->filters[i].kind != kPagerFilterCount)
            regfree(&pager->filters[i].expression);
    // Their forms to compile hold what was typed (a refused one too).
    base_wipe(pager->filters, sizeof pager->filters);
    pager->filter_count = 0;
}
