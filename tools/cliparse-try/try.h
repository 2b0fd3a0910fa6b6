// cliparse-try: a grammar run through the loader's front end with stand-in
// callbacks that print each accepted command and its typed captures, in a
// session with the library's editor: interactively on a terminal, over the
// lines of a file, or against a test file (.clitest) of typed lines and the
// screen rows that must follow them.
#ifndef CLIPARSE_TOOLS_TRY_TRY_H
#define CLIPARSE_TOOLS_TRY_TRY_H

#include <stddef.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cliparse.h"
#include "grammar.h"

namespace clitry {

// What an end-of-line node's stand-in prints: its command's function and
// argument, and which nodes fill which fields.
struct Command {
    const cligrammar::Node *end = nullptr;
    const cligrammar::TypedAction *typed = nullptr;  // null: no captures
    parser_action_t library = nullptr;  // a parser_ action, run after printing
    void *arg = nullptr;                // its action_arg
};

// A grammar built with printing stand-ins.  A generator offers the words
// given for it (set_words; none by default), a dynamic node matches no
// word; a client node type takes the operations of its `like` type (a
// secret like WORD reads a word), or matches no word without one.
class Loaded {
public:
    // Findings go to standard error; false when there was an error.  The
    // generators of the grammar loaded last are the ones answered.
    bool load(const std::string &path);
    // The keywords the generator `name` offers, valued 1, 2, ... in order;
    // false with the reason when there is no such generator or a word is
    // empty, holds a blank or a quote, or is longer than a generated
    // keyword holds, or there are more than kMaxWords.
    bool set_words(const std::string &name,
                   const std::vector<std::string> &words, std::string *why);
    [[nodiscard]] const std::vector<std::string> *words(
        const parser_node_t *generator_node) const;
    static const size_t kMaxWords = 64;
    // (Its places name files no longer: the findings were made at load.)
    [[nodiscard]] const cligrammar::Grammar &grammar() const { return *g_; }
    // The modes as a session takes them; each prompt `prompt` when it is
    // not null, else the grammar's (or "NAME> ").
    [[nodiscard]] std::vector<parser_mode_t> modes(const char *prompt) const;

private:
    std::unique_ptr<cligrammar::Grammar> g_;
    std::deque<Command> commands_;
    std::deque<std::string> prompts_;  // the session does not copy them
    std::map<std::string, std::vector<std::string>> words_;
};

// The text a stand-in prints for a line that ran `command`: "function",
// its argument in parentheses, then name=value for each field filled.
std::string describe(const Command &command, const parser_results_t *results);
// A text in double quotes with '"', '\\' and control bytes escaped.
std::string quoted(const std::string &text);

// Where a run begins: the mode (empty: the grammar's first) and the
// privilege level.
struct Start {
    std::string mode;
    int level = 0;
};

// How a typed line ends.
enum Key { KEY_ENTER, KEY_HELP, KEY_TAB };

// One session with the editor reading keys from a queue and writing into a
// buffer, for lines run from a file or a test file.  Prompt "> ".
class Screen {
public:
    Screen(Loaded *grammar, const Start &start);
    ~Screen();
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;
    // Makes the named mode the only one on the stack; false when the
    // grammar has no such mode.
    bool enter(const std::string &mode);
    void set_level(int level);
    // Loaded::set_words, and the subtrees generated before dropped.
    bool set_words(const std::string &name,
                   const std::vector<std::string> &words, std::string *why);
    // Types `text` and the key; returns the screen rows written below the
    // typed row (for TAB, first that row as TAB left it, after "= "; for
    // TAB and '?' the row being edited at the end is left out).
    std::vector<std::string> type(const std::string &text, Key key);

    // The I/O hooks (one screen at a time feeds them).
    int next_key();
    int put(int c);
    int vprint(const char *format, va_list args);

private:
    Loaded *grammar_;
    std::vector<parser_mode_t> modes_;
    parser_config_t context_{};
    editor_config_t editor_{};
    parser_session_t session_{};
    std::vector<char> buffer_, line_;
    std::string keys_;
    size_t next_ = 0;
    bool capturing_ = false;
    int tail_ = 0;  // keys given after the typed ones: kill, Enter
    std::string output_;
    std::string edited_;  // the line as the typed keys left it
};

// The longest line read from a test file or a file of lines, the most
// lines one holds and its size: far beyond any command, small enough that a
// hostile file costs little.
const size_t kMaxLineBytes = 1024;
const size_t kMaxLines = 100000;
const size_t kMaxFileBytes = 8u << 20;  // as much as one grammar file

// Runs a test file against a grammar: 0 when every case gave its rows, 1
// on a mismatch (each reported on standard error with the case's line and
// a diff), 2 when the test file is refused.
int run_tests(Loaded *grammar, const Start &start,
              const std::string &test_file);
// Runs the lines of a file (standard input for "-") and prints them with
// their rows in the test file's form, so that the output, once checked by
// eye, is a test file.
int run_lines(Loaded *grammar, const Start &start,
              const std::string &lines_file);

}  // namespace clitry

#endif
