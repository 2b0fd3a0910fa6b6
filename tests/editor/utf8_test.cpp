// UTF-8 lines on the emulated screen: random edits that mix one- to
// four-byte, narrow and double-width characters at several widths, checked
// against a model of the line and against the terminal's own idea of each
// character's width (the C library's wcwidth in a UTF-8 locale).
#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "editor_support.h"

namespace {

// Columns of a UTF-8 text as the terminal's locale counts them.
int columns_of(const std::string &text) {
    mbstate_t state{};
    int columns = 0;
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        wchar_t wc;
        size_t n = mbrtowc(&wc, p, left, &state);
        if (n == 0 || n > left)
            return -1;
        int w = wcwidth(wc);
        columns += w > 0 ? w : 0;
        p += n;
        left -= n;
    }
    return columns;
}

// The line as characters, and what each key does to it.
struct Model {
    std::vector<std::string> chars;
    size_t cursor = 0;
    std::vector<std::string> saved;
    bool browsing = false;

    std::string text(size_t from = 0, size_t to = SIZE_MAX) const {
        std::string s;
        for (size_t i = from; i < chars.size() && i < to; i++)
            s += chars[i];
        return s;
    }
    size_t bytes() const { return text().size(); }
};

class Utf8Screen : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
        b.screen.utf8(true);
        b.ed.backspace_key = 127;
        b.ed.word_erase_key = 23;
        b.ed.kill_key = 21;
        editor_history_create(&b.ed);
        editor_history_add_entry(&b.ed, kRecalled);
        ASSERT_EQ(editor_set_options(&b.ed, EDITOR_OPT_ALL), 0);
        b.start();
        editor_readline_async(&c.ctx, &b.ed, &new_line);  // starts the line
    }
    void TearDown() override { setlocale(LC_CTYPE, "C"); }

    void keys(const std::string &bytes) {
        b.io.feed(bytes);
        for (size_t i = 0; i < bytes.size(); i++)
            editor_readline_async(&c.ctx, &b.ed, &new_line);
    }

    // The row shows exactly the visible characters: the prompt, "..." while
    // text is hidden on the left, the characters that fit left of the right
    // limit, blanks, "..." at the limit while text is hidden on the right;
    // the terminal's cursor where the record says.
    testing::AssertionResult shows(const Model &m) {
        // (A NUL byte is nothing on the emulated screen, but a stray byte
        // to a real terminal or whatever reads the session.)
        if (b.flush().find('\0') != std::string::npos)
            return testing::AssertionFailure() << "a NUL byte written";
        if (b.text() != m.text())
            return testing::AssertionFailure()
                   << "line [" << b.text() << "] model [" << m.text() << "]";
        if (b.ed.cursor != static_cast<int>(m.text(0, m.cursor).size()))
            return testing::AssertionFailure() << "cursor " << b.ed.cursor;
        int width = b.ed.screen_width;
        int limit = width - 5;
        std::string line = b.text();
        int start = b.ed.window_start;
        size_t first = 0;  // the first shown character of the model
        while (first < m.chars.size() &&
               static_cast<int>(m.text(0, first).size()) < start)
            first++;
        if (static_cast<int>(m.text(0, first).size()) != start)
            return testing::AssertionFailure()
                   << "window_start " << start << " splits a character";
        std::string want = b.ed.prompt;
        if (start > 0)
            want += "...";
        int column = columns_of(want);
        if (b.ed.text_col != column)
            return testing::AssertionFailure() << "text_col " << b.ed.text_col;
        size_t shown = first;
        while (shown < m.chars.size() &&
               column + columns_of(m.chars[shown]) <= limit)
            column += columns_of(m.chars[shown]), want += m.chars[shown++];
        want += std::string(static_cast<size_t>(limit - column), ' ');
        want += shown < m.chars.size() ? "..." : "   ";
        std::string got = b.screen.text_row(0, width - 2);
        if (got != want)
            return testing::AssertionFailure()
                   << "row\n  got  [" << got << "]\n  want [" << want << "]";
        if (b.screen.row(0).substr(static_cast<size_t>(width - 2)) != "##")
            return testing::AssertionFailure() << "last two columns written";
        if (m.cursor < first || m.cursor > shown)
            return testing::AssertionFailure() << "cursor not in view";
        int cursor_col = b.ed.text_col + columns_of(m.text(first, m.cursor));
        VTermPos pos = b.screen.cursor();
        if (b.ed.cursor_col != cursor_col || pos.row != 0 ||
            pos.col != cursor_col)
            return testing::AssertionFailure()
                   << "cursor_col " << b.ed.cursor_col << ", terminal "
                   << pos.row << "," << pos.col << ", want " << cursor_col;
        return testing::AssertionSuccess();
    }

    static constexpr const char *kRecalled = "show 中文 é€ 𝄞 😀";
    test::NoTerminal no_terminal;
    test::EditorBench b{GetParam(), "> ", 60};
    test::Context c;
    int new_line = 1;
};

std::vector<std::string> split(const std::string &text) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        while (i + n < text.size() && (text[i + n] & 0xC0) == 0x80)
            n++;
        chars.push_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

bool is_space_at(const Model &m, size_t i) {
    return i >= m.chars.size() || m.chars[i] == " ";
}

void word_erase(Model *m) {
    if (m->cursor == 0)
        return;
    size_t q = m->cursor - 1;
    while (q > 0 && is_space_at(*m, q))
        q--;
    while (q > 0 && !is_space_at(*m, q))
        q--;
    size_t from = is_space_at(*m, q) ? q + 1 : q;
    m->chars.erase(m->chars.begin() + static_cast<long>(from),
                   m->chars.begin() + static_cast<long>(m->cursor));
    m->cursor = from;
}

TEST_P(Utf8Screen, RandomEditsKeepTheRowEqualToTheLine) {
    const std::vector<std::string> pool = {"a",  "b",  " ", "é", "ß",
                                           "中", "文", "€", "𝄞", "😀"};
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    Model m;
    for (int step = 0; step < 600; step++) {
        int op = static_cast<int>(random() % 20);
        std::string what;
        if (op < 11) {
            const std::string &ch = pool[random() % pool.size()];
            what = "insert " + ch;
            keys(ch);
            if (m.bytes() + ch.size() <= 60)
                m.chars.insert(m.chars.begin() + static_cast<long>(m.cursor++),
                               ch);
        } else if (op == 11) {
            what = "left";
            keys("\x1b[D");
            m.cursor -= m.cursor > 0;
        } else if (op == 12) {
            what = "right";
            keys("\x1bOC");
            m.cursor += m.cursor < m.chars.size();
        } else if (op == 13) {
            what = "home";
            keys(random() % 2 ? "\x1b[H" : "\x01");
            m.cursor = 0;
        } else if (op == 14) {
            what = "end";
            keys(random() % 2 ? "\x1b[4~" : "\x05");
            m.cursor = m.chars.size();
        } else if (op == 15) {
            what = "backspace";
            keys("\x7f");
            if (m.cursor > 0)
                m.chars.erase(m.chars.begin() + static_cast<long>(--m.cursor));
        } else if (op == 16) {
            what = "delete";
            keys("\x1b[3~");
            if (m.cursor < m.chars.size())
                m.chars.erase(m.chars.begin() + static_cast<long>(m.cursor));
        } else if (op == 17) {
            what = "word erase";
            keys("\x17");
            word_erase(&m);
        } else if (op == 18) {
            what = "up";
            keys("\x1b[A");
            if (!m.browsing) {
                m.saved = m.chars;
                m.browsing = true;
                m.chars = split(kRecalled);
                m.cursor = m.chars.size();
            }
        } else {
            what = "down";
            keys("\x1b[B");
            if (m.browsing) {
                m.chars = m.saved;
                m.browsing = false;
                m.cursor = m.chars.size();
            }
        }
        ASSERT_TRUE(shows(m)) << "step " << step << ": " << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, Utf8Screen, testing::Values(20, 33, 80));

class Utf8Line : public Utf8Screen {};

TEST_P(Utf8Line, ACombiningMarkGoesWithItsBase) {
    Model m;
    keys(
        "ae\xcc\x81"
        "b");  // a, e with a combining acute, b
    m.chars = {"a", "e\xcc\x81", "b"};
    m.cursor = 3;
    ASSERT_TRUE(shows(m));
    keys("\x1b[D\x1b[D");
    m.cursor = 1;
    ASSERT_TRUE(shows(m));
    keys("\x1b[3~");  // the whole character goes
    m.chars = {"a", "b"};
    ASSERT_TRUE(shows(m));
}

TEST_P(Utf8Line, InvalidBytesRingTheBellAndAreDropped) {
    b.flush();
    keys(
        "\xff"
        "a\xc3("
        "\xc0\xaf"
        "\xed\xa0\x80"
        "\xf4\x90\x80\x80"
        "b");
    std::string written = b.flush();
    EXPECT_EQ(std::count(written.begin(), written.end(), '\a'), 6);
    Model m;
    m.chars = {"a", "(", "b"};
    m.cursor = 3;
    ASSERT_TRUE(shows(m));
}

// The lead bytes at the edges of their ranges and continuations cut short
// or missing: the characters kept and the bells rung, a line at a time.
TEST_P(Utf8Line, LeadBytesAtTheEdgesOfTheirRanges) {
    const struct {
        const char *bytes;
        std::vector<std::string> chars;
        long bells;
    } kCases[] = {
        {"\xc2\xa3\xc2\xb0", {"\xc2\xa3", "\xc2\xb0"}, 0},  // the lowest lead
        {"\xdf\xbf", {"\xdf\xbf"}, 0},  // the highest two-byte lead
        {"\xc1\xbf"
         "a",
         {"a"},
         2},  // below it, then a lone continuation
        {"\xe0\xa4\x85", {"\xe0\xa4\x85"}, 0},  // the lowest three-byte lead
        {"\xe2\x82\xac", {"\xe2\x82\xac"}, 0},
        {"\xef\xbc\xa1", {"\xef\xbc\xa1"}, 0},          // the highest one
        {"\xf4\x80\x80\x80", {"\xf4\x80\x80\x80"}, 0},  // the highest lead
        {"\xed\x95\x9c", {"\xed\x95\x9c"}, 0},          // below the surrogates
        {"\xed\xbf\xbf"
         "a",
         {"a"},
         1},  // the last surrogate
        {"\xe2\x82"
         "(",
         {"("},
         1},                                // a continuation missing
        {"\xc2\xc2\xb0", {"\xc2\xb0"}, 1},  // a lead where one was awaited
        {"\xf0\x9f\x98\x80", {"\xf0\x9f\x98\x80"}, 0},
        {"\xf5\x80"
         "b",
         {"b"},
         2},  // above the last lead
    };
    for (const auto &c : kCases) {
        keys("\x15");  // the line killed
        b.flush();
        keys(c.bytes);
        std::string written = b.flush();
        EXPECT_EQ(std::count(written.begin(), written.end(), '\a'), c.bells)
            << c.bytes;
        Model m;
        m.chars = c.chars;
        m.cursor = c.chars.size();
        ASSERT_TRUE(shows(m)) << c.bytes;
    }
}

// A line longer than the row, edited with the cursor just at the last
// column the row shows from its start: the row still starts at the line's.
// (At widths whose row is narrower than the bench's 60-byte line.)
class Utf8RowEdge : public Utf8Screen {};

TEST_P(Utf8RowEdge, ACursorAtTheLastColumnKeepsTheRowAtTheStart) {
    int fits = GetParam() - 5 - 2;  // the text columns left of the limit
    keys(std::string(static_cast<size_t>(fits) + 3, 'a') + "\x01");
    for (int i = 0; i < fits - 1; i++)
        keys("\x1b[C");
    keys("\xc3\xa9");  // the cursor then stands at the last column
    EXPECT_EQ(b.ed.window_start, 0);
    Model m;
    m.chars.assign(static_cast<size_t>(fits) + 3, "a");
    m.chars.insert(m.chars.begin() + fits - 1, "\xc3\xa9");
    m.cursor = static_cast<size_t>(fits);
    ASSERT_TRUE(shows(m));
}

INSTANTIATE_TEST_SUITE_P(Widths, Utf8RowEdge, testing::Values(20, 33));

TEST_P(Utf8Line, LineMaxCountsBytes) {
    b.ed.line_max = 4;
    keys("中é");  // 3 + 2 bytes: the second does not fit
    Model m;
    m.chars = {"中"};
    m.cursor = 1;
    ASSERT_TRUE(shows(m));
}

INSTANTIATE_TEST_SUITE_P(Widths, Utf8Line, testing::Values(20, 80));

}  // namespace
