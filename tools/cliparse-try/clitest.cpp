// Test files (.clitest) and files of lines run through a Screen (try.h).
// docs/grammar.md, section 10, describes the form.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "try.h"

namespace clitry {

namespace {

const char kTabMark[] = "<TAB>";

// One line of the file: a typed line, a directive, a comment or a row.
struct Line {
    int number = 0;
    std::string text;
};

// Reads a file's lines within the bounds; false with the reason written.
bool read_lines(const std::string &path, std::vector<Line> *out) {
    FILE *f = path == "-" ? stdin : fopen(path.c_str(), "rb");
    if (f == nullptr) {
        fprintf(stderr, "%s: cannot read it: %s\n", path.c_str(),
                strerror(errno));
        return false;
    }
    std::string why;
    Line line;
    line.number = 1;
    int c = 0;
    size_t bytes = 0;
    while (why.empty() && (c = getc(f)) != EOF) {
        if (++bytes > kMaxFileBytes) {
            why = "more than " + std::to_string(kMaxFileBytes) + " bytes";
        } else if (c == '\n') {
            if (!line.text.empty() && line.text.back() == '\r')
                line.text.pop_back();
            out->push_back(line);
            line.text.clear();
            if (++line.number > static_cast<int>(kMaxLines))
                why = "more than " + std::to_string(kMaxLines) + " lines";
        } else if (line.text.size() >= kMaxLineBytes) {
            why = "a line longer than " + std::to_string(kMaxLineBytes) +
                  " bytes";
        } else if ((c < 32 && c != '\r') || c == 127) {
            why = "a control byte (write TAB as " + std::string(kTabMark) + ")";
        } else {
            line.text += static_cast<char>(c);
        }
    }
    if (why.empty() && ferror(f) != 0)
        why = strerror(errno);
    if (f != stdin)
        fclose(f);
    if (!why.empty()) {
        fprintf(stderr, "%s:%d: refused: %s\n", path.c_str(), line.number,
                why.c_str());
        return false;
    }
    if (!line.text.empty())
        out->push_back(line);
    return true;
}

bool starts(const std::string &s, const char *prefix) {
    return s.compare(0, strlen(prefix), prefix) == 0;
}

// A typed line: "> TEXT", the key its end names.
void typed(const std::string &line, std::string *text, Key *key) {
    *text = line.size() > 2 ? line.substr(2) : "";
    *key = KEY_ENTER;
    size_t mark = strlen(kTabMark);
    if (text->size() >= mark &&
        text->compare(text->size() - mark, mark, kTabMark) == 0) {
        text->resize(text->size() - mark);
        *key = KEY_TAB;
    } else if (!text->empty() && text->back() == '?') {
        text->pop_back();
        *key = KEY_HELP;
    }
}

bool is_typed(const std::string &line) {
    return line == ">" || starts(line, "> ");
}

// The blank-separated words of a text.
std::vector<std::string> split(const std::string &text) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
        size_t end = text.find(' ', at);
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// A directive: "@mode NAME", "@level N" or "@words GENERATOR WORD...";
// false with a reason when it is none of them or names nothing there is.
bool directive(const std::string &line, Screen *screen, std::string *why) {
    if (starts(line, "@words ")) {
        std::vector<std::string> words = split(line.substr(7));
        if (words.empty()) {
            *why = "@words names no generator";
            return false;
        }
        std::string name = words.front();
        words.erase(words.begin());
        return screen->set_words(name, words, why);
    }
    if (starts(line, "@mode ")) {
        if (screen->enter(line.substr(6)))
            return true;
        *why = "no mode " + quoted(line.substr(6)) + " in the grammar";
        return false;
    }
    if (starts(line, "@level ")) {
        const char *digits = line.c_str() + 7;
        char *end = nullptr;
        errno = 0;
        long level = strtol(digits, &end, 10);
        if (*digits >= '0' && *digits <= '9' && *end == '\0' && errno == 0 &&
            level <= 1000000) {
            screen->set_level(static_cast<int>(level));
            return true;
        }
        *why = "a level is a number from 0 to 1000000";
        return false;
    }
    *why = "unknown directive (@mode NAME, @level N, @words NAME WORD...)";
    return false;
}

// A row as a test file writes it: one that would read as a typed line, a
// directive or a comment, or that begins with a backslash, gets one.
std::string escaped(const std::string &row) {
    return !row.empty() && strchr(">@#\\", row[0]) != nullptr ? "\\" + row
                                                              : row;
}

std::string unescaped(const std::string &row) {
    return !row.empty() && row[0] == '\\' ? row.substr(1) : row;
}

// One case: the typed line and the rows that must follow it.
struct Case {
    Line typed;
    std::vector<std::string> rows;
    std::vector<Line> before;  // directives since the previous case
};

// Splits the file into cases; false (reported) when it is refused.
bool cases_of(const std::string &path, const std::vector<Line> &lines,
              std::vector<Case> *out) {
    std::vector<Line> pending;
    for (const Line &l : lines) {
        if (starts(l.text, "#"))
            continue;
        if (starts(l.text, "@")) {
            pending.push_back(l);
        } else if (is_typed(l.text)) {
            out->push_back(Case{l, {}, pending});
            pending.clear();
        } else if (!out->empty() && pending.empty()) {
            out->back().rows.push_back(unescaped(l.text));
        } else if (!l.text.empty()) {
            fprintf(stderr,
                    "%s:%d: refused: a row that follows no typed line "
                    "(\"> LINE\")\n",
                    path.c_str(), l.number);
            return false;
        }
    }
    if (!pending.empty() || out->empty()) {
        fprintf(stderr, "%s:%d: refused: no typed line (\"> LINE\") %s\n",
                path.c_str(), pending.empty() ? 0 : pending.back().number,
                pending.empty() ? "in the file" : "after the directive");
        return false;
    }
    for (Case &c : *out)
        while (!c.rows.empty() && c.rows.back().empty())
            c.rows.pop_back();
    return true;
}

// The expected rows against the ones shown, line by line: "  " for a row
// both have, "- " for an expected one, "+ " for one shown instead.
void report(const std::string &path, const Case &c,
            const std::vector<std::string> &got) {
    fprintf(stderr, "%s:%d: %s: the rows differ (- expected, + shown)\n",
            path.c_str(), c.typed.number, c.typed.text.c_str());
    size_t n = c.rows.size() > got.size() ? c.rows.size() : got.size();
    for (size_t i = 0; i < n; i++) {
        bool has_want = i < c.rows.size(), has_got = i < got.size();
        if (has_want && has_got && c.rows[i] == got[i]) {
            fprintf(stderr, "  %s\n", got[i].c_str());
            continue;
        }
        if (has_want)
            fprintf(stderr, "- %s\n", c.rows[i].c_str());
        if (has_got)
            fprintf(stderr, "+ %s\n", got[i].c_str());
    }
}

}  // namespace

int run_tests(Loaded *grammar, const Start &start,
              const std::string &test_file) {
    std::vector<Line> lines;
    std::vector<Case> cases;
    if (!read_lines(test_file, &lines) || !cases_of(test_file, lines, &cases))
        return 2;
    Screen screen(grammar, start);
    int failed = 0;
    for (const Case &c : cases) {
        std::string why;
        for (const Line &d : c.before)
            if (!directive(d.text, &screen, &why)) {
                fprintf(stderr, "%s:%d: refused: %s\n", test_file.c_str(),
                        d.number, why.c_str());
                return 2;
            }
        std::string text;
        Key key = KEY_ENTER;
        typed(c.typed.text, &text, &key);
        std::vector<std::string> got = screen.type(text, key);
        if (got != c.rows) {
            report(test_file, c, got);
            failed++;
        }
    }
    printf("%s: %zu cases, %d failed\n", test_file.c_str(), cases.size(),
           failed);
    return failed > 0 ? 1 : 0;
}

int run_lines(Loaded *grammar, const Start &start,
              const std::string &lines_file) {
    std::vector<Line> lines;
    if (!read_lines(lines_file, &lines))
        return 2;
    Screen screen(grammar, start);
    for (const Line &l : lines) {
        std::string why;
        if (starts(l.text, "#") || l.text.empty()) {
            printf("%s\n", l.text.c_str());
            continue;
        }
        if (starts(l.text, "@")) {
            if (!directive(l.text, &screen, &why)) {
                fprintf(stderr, "%s:%d: refused: %s\n", lines_file.c_str(),
                        l.number, why.c_str());
                return 2;
            }
            printf("%s\n", l.text.c_str());
            continue;
        }
        // A line of a file is typed as it stands; "> " before it is the
        // test file's and may be there already.
        std::string shown = is_typed(l.text) ? l.text : "> " + l.text;
        std::string text;
        Key key = KEY_ENTER;
        typed(shown, &text, &key);
        printf("%s\n", shown.c_str());
        for (const std::string &row : screen.type(text, key))
            printf("%s\n", escaped(row).c_str());
    }
    return 0;
}

}  // namespace clitry
