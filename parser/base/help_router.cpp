// The help table's router order (EDITOR_OPT_ROUTER_HELP): a listing's
// chain, sorted in byte order as the table collects it, sorted again as
// the listing closes: without ASCII case, runs of digits by number, the end
// of line last.  Built for size: an option, off the specified path.
// May call: libc.

#include <string.h>

#include "base/base_private.h"
#include "base/help_table_private.h"

namespace {

// The column's width counts bytes before escaping; a long generated name
// does not pad every other line to its width.
constexpr size_t kWidthMost = 64;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t digits_at(const char *s) {
    size_t n = 0;
    while (is_digit(s[n]))
        n++;
    return n;
}

unsigned char folded(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

// The end of line last; "Gi1/0/2" before "Gi1/0/10": two runs of digits
// by their lengths, then digit by digit (a leading zero counts: "01" after
// "1"); "gi1" and "Gi1" tie.
bool router_before(const char *a, const char *b) {
    bool a_eol = strcmp(a, base_router_eol) == 0;
    if (a_eol != (strcmp(b, base_router_eol) == 0))
        return !a_eol;
    for (const char *start = a;; a++, b++) {
        if (is_digit(*a) && is_digit(*b) && (a == start || !is_digit(a[-1]))) {
            size_t n = digits_at(a);
            size_t m = digits_at(b);
            if (n != m)
                return n < m;
        }
        unsigned char x = folded(*a);
        unsigned char y = folded(*b);
        if (x != y || x == 0)
            return x < y;
    }
}

// The first n (at least 1) lines of *rest sorted by a merge sort, *rest
// moved past them.  Stable: lines that tie keep the chain's byte
// order, which kept their arrival order.  The depth is log2 n.
parser_help_line_t *sort_lines(parser_help_line_t **rest, size_t n) {
    if (n == 1) {
        parser_help_line_t *line = *rest;
        *rest = line->next;
        line->next = nullptr;
        return line;
    }
    parser_help_line_t *a = sort_lines(rest, n / 2);
    parser_help_line_t *b = sort_lines(rest, n - n / 2);
    parser_help_line_t *head = nullptr;
    parser_help_line_t **tail = &head;
    while (a != nullptr && b != nullptr) {
        if (router_before(b->syntax, a->syntax)) {
            *tail = b;
            b = b->next;
        } else {
            *tail = a;
            a = a->next;
        }
        tail = &(*tail)->next;
    }
    *tail = a != nullptr ? a : b;
    return head;
}

}  // namespace

int base_help_router_order(parser_config_t *context) {
    size_t n = 0;
    size_t width = 0;
    for (const parser_help_line_t *l = context->help_list; l != nullptr;
         l = l->next) {
        n++;
        size_t shown = strlen(l->syntax);
        width = shown > width ? shown : width;
    }
    parser_help_line_t *rest = context->help_list;
    if (n != 0)
        context->help_list = sort_lines(&rest, n);
    return static_cast<int>(width < kWidthMost ? width : kWidthMost);
}
