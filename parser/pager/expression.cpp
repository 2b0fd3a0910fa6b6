// What a filter's expression may cost, checked before regcomp sees it, and
// the form it is compiled in.  glibc's regcomp copies the operand of a
// counted repetition once per count (nested counts multiply), keeps for
// every node the set of nodes it reaches without input (a chain of optional
// copies costs the square of its length: "a{1,32767}" took 8 GB), and
// duplicates those sets for every anchor along every way through that
// matches nothing, going round again for a loop through one.  The scan
// reads an extended expression the way glibc tokenises one, estimates its
// expansion, and refuses one above the bounds before any of it is compiled.
// The form compiled is "^(.)*(RE)", which matches the same lines.
// May call: libc.

#include <regex.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "pager/pager_private.h"

namespace {

// The bounds.  Within them glibc 2.36 compiled none of the costliest
// expressions a search found in over 4.5 MB or 10 ms.
// A count: POSIX's smallest RE_DUP_MAX, all a portable expression may use.
constexpr uint32_t kMaxCount = 255;
// Groups inside groups: glibc parses them by recursion.
constexpr int kMaxDepth = 16;
// Nodes of the expansion: "a{1,255}" is 510, "^ip" 3.
constexpr uint32_t kMaxNodes = 1024;
// The sets of nodes glibc keeps, estimated below: "a{1,255}" is 520200.
constexpr uint64_t kMaxSets = 1u << 21;
// Ways through a run of items that may match nothing ("(a?)*" has two,
// "((a?)*){16}" 65536): glibc walks each from an anchor before them, and
// its time grows with their number.
constexpr uint32_t kMaxPaths = 16;
// Above every bound: what each sum and product saturates at.
constexpr uint32_t kSaturated = 1u << 20;

uint32_t cap(uint64_t n) {
    return n < kSaturated ? static_cast<uint32_t>(n) : kSaturated;
}
uint32_t times(uint32_t a, uint32_t b) { return cap(uint64_t{a} * b); }

// What part of an expression expands into.
struct Cost {
    uint32_t nodes, anchors;
    uint32_t paths;  // ways through it that match no character
};

Cost then(Cost a, Cost b) {
    return {cap(a.nodes + b.nodes), cap(a.anchors + b.anchors),
            times(a.paths, b.paths)};
}

// A repetition: copies in all, those needed, and whether the last loops.
struct Count {
    uint32_t copies, needed;
    bool loop;
};

// One group being read: its alternative before the last item, that item
// (a repetition applies to it), the ways through the alternatives before,
// and the ways through the items since one that needs a character.
struct Level {
    Cost done, last;
    uint32_t paths, run;
};

constexpr Level kEmptyLevel = {{0, 0, 1}, {0, 0, 1}, 0, 1};

// Past the bracket expression at s, the way glibc reads one: a ']' first is
// a member, "[:", "[." and "[=" open a name that ends at ":]", ".]" or
// "=]", a backslash is itself.  At the NUL when it is not closed.
const char *past_bracket(const char *s) {
    s += s[1] == '^' ? 2 : 1;
    if (*s == ']')
        s++;
    while (*s != '\0' && *s != ']') {
        char open = s[1];
        if (*s == '[' && (open == ':' || open == '.' || open == '=')) {
            s += 2;
            while (*s != '\0' && !(*s == open && s[1] == ']'))
                s++;
            if (*s == '\0')
                return s;
        }
        s++;
    }
    return *s == ']' ? s + 1 : s;
}

// The counted repetition at s ('{'): the copies glibc makes (the larger
// bound, one more when there is none above) and the lower bound; above
// kSaturated when a bound is over kMaxCount.  glibc refuses what is not a
// well-formed count, and expands nothing of one without its '}'.
Count count_at(const char *s, const char **end) {
    uint32_t bounds[2] = {0, 0};
    bool comma = false, above = false;
    for (s++; *s != '\0' && *s != '}'; s++) {
        if (*s >= '0' && *s <= '9') {
            uint32_t &b = bounds[comma ? 1 : 0];
            b = cap(uint64_t{b} * 10 + static_cast<uint32_t>(*s - '0'));
            above = comma;
            continue;
        }
        if (*s == '\\' && s[1] != '\0')
            s++;  // glibc reads "\," as a comma
        comma = comma || *s == ',';
    }
    *end = *s == '}' ? s + 1 : s;
    if (*s != '}')
        return {1, 1, false};
    uint32_t low = bounds[0], high = comma ? bounds[1] : low;
    if (low > kMaxCount || high > kMaxCount)
        return {kSaturated, 0, false};
    if (comma && !above)  // {m,} and {,}
        return {low + 1, low, true};
    return {high > low ? high : low, low, false};
}

// Anchors match no character; a word boundary is two of them.
Cost escape_cost(char c) {
    if (c == 'b' || c == 'B')
        return {3, 2, 2};
    if (c != '\0' && strchr("<>`'", c) != nullptr)
        return {1, 1, 1};
    return {c != '\0' && strchr("wWsS", c) != nullptr ? 3u : 1u, 0, 0};
}

// The expression read item by item into its estimate, and copied into the
// form it is compiled in.
class Scan {
public:
    explicit Scan(char *form) : out_(form) { levels_[0] = kEmptyLevel; }

    // The item at s; its end, or null (and the error) when the expression
    // is refused.
    const char *step(const char *s, int *error) {
        char c = *s;
        const char *end = s + 1;
        if (c == '\\') {
            end = escape(s, error);
        } else if (c == '[') {
            end = past_bracket(s);
            item({3, 0, 0});  // a bracket and its multibyte half
        } else if (c == '(') {
            if (depth_ == kMaxDepth)
                return nullptr;
            levels_[++depth_] = kEmptyLevel;
        } else if (c == ')' && depth_ > 0) {
            end_group();
        } else if (c == '|') {
            Cost before = close(1);
            top() = {
                {before.nodes, before.anchors, 1}, {0, 0, 1}, before.paths, 1};
        } else if (c == '*' || c == '?' || c == '+') {
            if (!repeat({c == '+' ? 2u : 1u, c == '+' ? 1u : 0u, c != '?'}))
                return nullptr;
        } else if (c == '{') {
            Count count = count_at(s, &end);
            if (count.copies >= kSaturated || !repeat(count))
                return nullptr;
        } else {
            if (c == ')')
                *out_++ = '\\';  // a lone ')' is a character
            uint32_t anchor = c == '^' || c == '$' ? 1 : 0;
            item({1, anchor, anchor});
        }
        if (end != nullptr) {
            memcpy(out_, s, static_cast<size_t>(end - s));
            out_ += end - s;
        }
        return end;
    }

    // The whole expression's estimate against the bounds: 0, or the error.
    int finish() {
        // Groups left open cost what they hold (regcomp refuses them).
        while (depth_ > 0)
            end_group();
        Cost all = close(0);
        memcpy(out_, ")", 2);
        if (all.nodes > kMaxNodes || worst_ > kMaxPaths)
            return REG_ESIZE;
        // The sets of nodes reached without input: about the square of the
        // nodes, and again for each anchor (the form compiled adds one)
        // along each way through.
        uint64_t square = uint64_t{all.nodes} * all.nodes;
        uint64_t sets = square * (1 + uint64_t{all.anchors + 1} * worst_);
        return sets <= kMaxSets ? 0 : REG_ESIZE;
    }

private:
    Level levels_[kMaxDepth + 1];
    int depth_ = 0;
    uint32_t worst_ = 0;  // the most ways through a run
    char *out_;           // the expression as compiled

    Level &top() { return levels_[depth_]; }

    // A backslash and what it escapes; null for a back-reference, which
    // glibc matches by backtracking, in exponential time.
    const char *escape(const char *s, int *error) {
        char c = s[1];
        if (c >= '1' && c <= '9') {
            *error = REG_ESUBREG;
            return nullptr;
        }
        item(escape_cost(c));
        return c == '\0' ? s + 1 : s + 2;
    }

    void commit() {
        Level &level = top();
        level.run =
            level.last.paths == 0 ? 1 : times(level.run, level.last.paths);
        worst_ = level.run > worst_ ? level.run : worst_;
        level.done = then(level.done, level.last);
    }
    void item(Cost cost) {
        commit();
        top().last = cost;
    }
    // The last item taken as counted, each copy with the node that joins
    // it; the ways through multiply, one more through each optional copy.
    // False for a loop through what may match nothing: glibc goes round
    // such a loop again for every anchor that reaches it.  (With no item
    // before it, glibc refuses the repetition.)
    bool repeat(Count count) {
        Cost &last = top().last;
        if (count.loop && last.paths > 0 && last.nodes > 0)
            return false;
        uint32_t paths = 1;
        for (uint32_t i = 0; i < count.copies; i++)
            paths = times(paths, last.paths + (i < count.needed ? 0 : 1));
        // glibc has built the item before a count of none drops it.
        uint32_t built = count.copies > 0 ? count.copies : 1;
        last = {times(built, last.nodes + 1), times(built, last.anchors),
                paths};
        return true;
    }
    // The group so far, with the nodes that join it.
    Cost close(uint32_t nodes) {
        commit();
        Cost all = top().done;
        all.nodes = cap(all.nodes + nodes);
        all.paths = cap(all.paths + top().paths);
        return all;
    }
    void end_group() {
        Cost group = close(2);
        depth_--;
        item(group);
    }
};

}  // namespace

int pager_check_expression(const char *expression, char *form) {
    if (strlen(expression) > kPagerMaxExpression)
        return REG_ESIZE;
    Scan scan(form);
    int error = REG_ESIZE;
    for (const char *s = expression; *s != '\0';) {
        s = scan.step(s, &error);
        if (s == nullptr)
            return error;
    }
    return scan.finish();
}

int pager_compile_form(regex_t *compiled, const char *form) {
    // "^(.)*(" and the form.  In a multibyte locale a byte that begins no
    // character stands for itself: '.' does not take it, a match may start
    // after it, so each such byte is an alternative of its own (in a group:
    // no byte after it can end a character).
    char text[6 + 4 * 128 + kPagerFormSize];
    char *end = text + 3;
    memcpy(text, "^(.", 4);
    for (int byte = 0x80; MB_CUR_MAX > 1 && byte <= 0xff; byte++) {
        memcpy(end, "|( )", 5);
        end[2] = static_cast<char>(byte);
        end += 4;
    }
    memcpy(end, ")*(", 4);
    memcpy(end + 3, form, strlen(form) + 1);
    return regcomp(compiled, text, kPagerRegexFlags);
}
