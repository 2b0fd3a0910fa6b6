// Editor test support: an emulated terminal (libvterm) that replays what the
// editor writes, and an editor record on its own line buffer whose output
// is captured and shown on that terminal.
#ifndef CLIPARSE_TESTS_EDITOR_SUPPORT_H
#define CLIPARSE_TESTS_EDITOR_SUPPORT_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "cliparse.h"
#include "editor/editor_private.h"
#include "support.h"

namespace test {

// Standard input from /dev/null: no terminal, whatever runs the tests.
class NoTerminal {
public:
    NoTerminal() : fd_(open("/dev/null", O_RDONLY)), stdin_(fd_) {}
    ~NoTerminal() { close(fd_); }

private:
    int fd_;
    StdinFrom stdin_;
};

// A terminal of rows x columns fed with raw bytes.
class VtScreen {
public:
    VtScreen(int rows, int columns)
        : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 0);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~VtScreen() { vterm_free(vt_); }
    VtScreen(const VtScreen &) = delete;
    VtScreen &operator=(const VtScreen &) = delete;

    void feed(const std::string &bytes) {
        if (!bytes.empty())
            vterm_input_write(vt_, bytes.data(), bytes.size());
    }
    char cell(int row, int column) const {
        VTermScreenCell c;
        VTermPos pos = {row, column};
        vterm_screen_get_cell(screen_, pos, &c);
        uint32_t ch = c.chars[0];
        return ch == 0 ? ' ' : static_cast<char>(ch);
    }
    // The first `width` columns of a row, empty cells as spaces.
    std::string row(int r, int width = -1) const {
        if (width < 0)
            width = columns_;
        std::string s;
        for (int c = 0; c < width; c++)
            s += cell(r, c);
        return s;
    }
    // UTF-8 input (off by default: the editor's bytes are columns).
    void utf8(bool on) { vterm_set_utf8(vt_, on ? 1 : 0); }
    // The first `width` columns of a row as UTF-8: a wide character once,
    // combining marks after their base, empty cells as spaces.
    std::string text_row(int r, int width) const {
        std::string s;
        for (int c = 0; c < width; c++) {
            VTermScreenCell cell;
            VTermPos pos = {r, c};
            vterm_screen_get_cell(screen_, pos, &cell);
            if (cell.chars[0] == 0) {
                s += ' ';
                continue;
            }
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0;
                 i++)
                append_utf8(&s, cell.chars[i]);
            c += cell.width > 1 ? cell.width - 1 : 0;
        }
        return s;
    }
    static void append_utf8(std::string *s, uint32_t cp) {
        if (cp < 0x80) {
            *s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            *s += static_cast<char>(0xC0 | (cp >> 6));
            *s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *s += static_cast<char>(0xE0 | (cp >> 12));
            *s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *s += static_cast<char>(0xF0 | (cp >> 18));
            *s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    VTermPos cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    int rows_;
    int columns_;
    VTerm *vt_;
    VTermScreen *screen_;
};

// An editor record of a given width, its output captured and replayed on a
// terminal of that width whose last two columns hold markers ('#'), so
// that any write there shows.
struct EditorBench {
    explicit EditorBench(int width = 80, const char *prompt = "> ",
                         int line_max = 200)
        : buffer(static_cast<size_t>(line_max) + 1), screen(24, width) {
        editor_init_config(&ed);
        ed.prompt = prompt;
        ed.line = buffer.data();
        ed.line_max = line_max;
        ed.dot_mode = 0;
        ed.screen_width = width;
        ed.scroll_step = width / 4;
        ed.history_pos = nullptr;
        ed.saved_line = nullptr;
        screen.feed("\x1b[1;" + std::to_string(width - 1) + "H##\r");
    }
    ~EditorBench() { editor_cleanup_config(&ed); }
    EditorBench(const EditorBench &) = delete;
    EditorBench &operator=(const EditorBench &) = delete;

    // A new line: the fields reset and the prompt written, as a read does.
    void start() {
        editor_start_line(&ed);
        if (editor_shown_prompt(&ed) != nullptr)
            parser_printf("%s", editor_shown_prompt(&ed));
        flush();
    }
    // What the editor wrote since the last flush, also fed to the screen
    // with each newline taken as carriage return and line feed, as a
    // terminal's output processing does.
    std::string flush() {
        std::string bytes = io.take();
        std::string shown;
        for (char ch : bytes) {
            if (ch == '\n')
                shown += '\r';
            shown += ch;
        }
        screen.feed(shown);
        return bytes;
    }
    // The screen's rows up to the cursor's, trailing blanks and the
    // markers of the first row removed.
    std::vector<std::string> transcript() {
        flush();
        std::vector<std::string> rows;
        for (int r = 0; r <= screen.cursor().row; r++) {
            std::string row = screen.row(r);
            if (r == 0)
                row = row.substr(0, row.size() - 2);
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
        return rows;
    }
    void type(const std::string &text) {
        for (char c : text)
            editor_insert_char(static_cast<unsigned char>(c), &ed);
    }
    std::string text() const { return std::string(ed.line, ed.line_len); }

    // The row as it must look: the shown prompt, "..." while text is hidden on
    // the left, the visible text, "..." at the right limit while text is
    // hidden on the right, blanks up to the last two columns.
    std::string expected_row() const {
        int width = ed.screen_width;
        int limit = width - 5;
        const char *prompt = editor_shown_prompt(&ed);
        std::string row = prompt != nullptr ? prompt : "";
        if (ed.window_start > 0)
            row += "...";
        int shown = limit - static_cast<int>(row.size());
        std::string line = text();
        int start = ed.window_start;
        if (start < static_cast<int>(line.size()))
            row += line.substr(static_cast<size_t>(start),
                               static_cast<size_t>(shown > 0 ? shown : 0));
        bool hidden_right = start + shown < static_cast<int>(line.size());
        row.resize(static_cast<size_t>(limit), ' ');
        row += hidden_right ? "..." : "   ";
        return row;
    }

    // The emulated screen shows exactly the line, with the terminal's cursor
    // where the record says, inside the text area, and nothing written in
    // the last two columns or below the row.
    testing::AssertionResult shows_line() {
        flush();
        int width = ed.screen_width;
        int prompt = editor_prompt_length(&ed);
        std::string got = screen.row(0, width - 2);
        std::string want = expected_row();
        if (got != want)
            return testing::AssertionFailure()
                   << "row\n  got  [" << got << "]\n  want [" << want << "]";
        if (screen.row(0).substr(static_cast<size_t>(width - 2)) != "##")
            return testing::AssertionFailure() << "last two columns written";
        if (screen.row(1) != std::string(static_cast<size_t>(width), ' '))
            return testing::AssertionFailure() << "second row written";
        VTermPos pos = screen.cursor();
        if (pos.row != 0 || pos.col != ed.cursor_col)
            return testing::AssertionFailure()
                   << "terminal cursor at " << pos.row << "," << pos.col
                   << ", cursor_col " << ed.cursor_col;
        if (ed.text_col != prompt + (ed.window_start > 0 ? 3 : 0))
            return testing::AssertionFailure() << "text_col " << ed.text_col;
        if (ed.cursor_col != ed.text_col + ed.cursor - ed.window_start)
            return testing::AssertionFailure()
                   << "cursor_col " << ed.cursor_col << " for cursor "
                   << ed.cursor << " window " << ed.window_start;
        if (ed.cursor_col < ed.text_col || ed.cursor_col > width - 5)
            return testing::AssertionFailure()
                   << "cursor outside the text area: " << ed.cursor_col;
        return testing::AssertionSuccess();
    }

    std::vector<char> buffer;
    editor_config_t ed{};
    IoCapture io;
    VtScreen screen;
};

}  // namespace test

#endif  // CLIPARSE_TESTS_EDITOR_SUPPORT_H
