// A session whose editor reads keys from a queue and writes into a buffer,
// and the rows a terminal would show of what it wrote (try.h).
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "try.h"

namespace clitry {

namespace {

const int kKillKey = 21;     // Control-U: the line given up after '?' and TAB
const int kRowWidth = 4096;  // wider than any line, so the row never scrolls

Screen *current = nullptr;

int hook_getchar() { return current->next_key(); }
int hook_putchar(int c) { return current->put(c); }
int hook_vprintf(const char *format, va_list args) {
    return current->vprint(format, args);
}

// What a terminal shows of the bytes: carriage return, backspace and
// newline move, the bell and escape sequences show nothing, other bytes
// overwrite the row at the cursor.  Blanks at the ends of rows dropped.
std::vector<std::string> rows_of(const std::string &out) {
    std::vector<std::string> rows(1);
    size_t col = 0;
    for (size_t i = 0; i < out.size(); i++) {
        char c = out[i];
        std::string &row = rows.back();
        if (c == '\n') {
            rows.emplace_back();
            col = 0;
        } else if (c == '\r') {
            col = 0;
        } else if (c == '\b') {
            col -= col > 0 ? 1 : 0;
        } else if (c == '\033') {
            // CSI: parameters up to a final byte; "K" erases to the end.
            if (i + 1 < out.size() && out[i + 1] == '[') {
                size_t j = i + 2;
                while (j < out.size() && (out[j] < 0x40 || out[j] > 0x7e))
                    j++;
                if (j < out.size() && out[j] == 'K' && col < row.size())
                    row.resize(col);
                i = j;
            }
        } else if (c != '\a') {
            if (col >= row.size())
                row.resize(col + 1, ' ');
            row[col++] = c;
        }
    }
    for (std::string &row : rows)
        row.erase(row.find_last_not_of(' ') + 1);
    return rows;
}

}  // namespace

Screen::Screen(Loaded *grammar, const Start &start)
    : grammar_(grammar),
      modes_(grammar->modes("> ")),
      buffer_(kMaxLineBytes + 3),
      line_(kMaxLineBytes + 1) {
    parser_init_config(&context_);
    context_.buffer = buffer_.data();
    context_.buffer_size = static_cast<uint32_t>(buffer_.size());
    context_.level = start.level;
    editor_init_config(&editor_);
    editor_.line = line_.data();
    editor_.line_max = static_cast<int32_t>(kMaxLineBytes);
    editor_.dot_mode = 0;
    // The keys a test types, whatever the terminal's settings.
    editor_.complete_key = '\t';
    editor_.help_key = '?';
    editor_.kill_key = kKillKey;
    editor_set_window_size(&editor_, 24, kRowWidth);
    if (start.mode.empty() || !enter(start.mode))
        enter(modes_.front().name);
}

Screen::~Screen() {
    parser_cleanup_dyn_subtree_memory(nullptr, &context_);
    editor_cleanup_config(&editor_);
}

bool Screen::enter(const std::string &mode) {
    for (const parser_mode_t &m : modes_) {
        if (mode != m.name)
            continue;
        parser_session_init(&session_, &context_, &editor_, &m);
        session_.settings.io =
            parser_io_vector_t{hook_getchar, hook_putchar, hook_vprintf};
        return true;
    }
    return false;
}

void Screen::set_level(int level) { context_.level = level; }

bool Screen::set_words(const std::string &name,
                       const std::vector<std::string> &words,
                       std::string *why) {
    parser_cleanup_dyn_subtree_memory(nullptr, &context_);
    return grammar_->set_words(name, words, why);
}

int Screen::next_key() {
    if (next_ < keys_.size())
        return static_cast<unsigned char>(keys_[next_++]);
    // The typed keys are done: what follows is not the case's.
    if (capturing_)
        edited_.assign(editor_.line, static_cast<size_t>(editor_.line_len));
    capturing_ = false;
    return tail_ < 2 ? (tail_++ == 0 ? kKillKey : '\r') : -1;
}

int Screen::put(int c) {
    if (capturing_)
        output_ += static_cast<char>(c);
    return c;
}

int Screen::vprint(const char *format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return n;
    std::string text(static_cast<size_t>(n), '\0');
    if (static_cast<size_t>(n) < sizeof small)
        memcpy(text.data(), small, static_cast<size_t>(n));
    else
        vsnprintf(text.data(), text.size() + 1, format, args);
    if (capturing_)
        output_ += text;
    return n;
}

std::vector<std::string> Screen::type(const std::string &text, Key key) {
    keys_ = text + (key == KEY_ENTER ? '\r' : key == KEY_HELP ? '?' : '\t');
    next_ = 0;
    tail_ = 0;
    output_.clear();
    edited_.clear();
    capturing_ = true;
    current = this;
    editor_.eof = 0;
    parser_session_read_and_parse(&session_);
    current = nullptr;
    capturing_ = false;
    std::vector<std::string> rows = rows_of(output_);
    std::vector<std::string> out;
    // The typed row is the case's own line; after '?' and TAB the last row
    // is the line drawn again for more keys.
    size_t end = key == KEY_ENTER ? rows.size() : rows.size() - 1;
    if (key == KEY_TAB)
        out.push_back("= " + edited_);
    for (size_t i = 1; i < end; i++)
        out.push_back(rows[i]);
    while (!out.empty() && out.back().empty())
        out.pop_back();
    if (key == KEY_TAB && !out.empty())
        out.front().erase(out.front().find_last_not_of(' ') + 1);
    return out;
}

}  // namespace clitry
