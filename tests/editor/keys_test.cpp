// Whole lines as a person types them: the editing keys, completion and
// help, the history, and the read-and-parse front ends, checked on the
// output and on the emulated screen.
#include <ctype.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <random>
#include <string>
#include <vector>

#include "editor_support.h"
#include "grammar_fixture.h"

namespace {

using Rows = std::vector<std::string>;

// A help line as the listings print it.
std::string help(const std::string &syntax, const std::string &text) {
    char buf[160];
    snprintf(buf, sizeof buf, "    %-19s   %s", syntax.c_str(), text.c_str());
    return buf;
}

int idle_calls = 0;
void count_idle() { idle_calls++; }

// The router grammar behind an editor on an 80-column row, standard input
// no terminal, and fixed keys (^W word erase, ^U kill).
class Session : public testing::Test {
protected:
    Session() {
        c.ctx.tree = &fixture::kRouter;
        c.ctx.error_hook = editor_show_error_caret;  // as the front ends do
        c.ctx.editor = &b.ed;
        b.ed.backspace_key = 127;
        b.ed.backspace2_key = 8;
        b.ed.word_erase_key = 23;
        b.ed.kill_key = 21;
        fixture::actions().clear();
    }
    // One synchronous read of keys (the read-and-parse front end).
    int enter(const std::string &keys) {
        b.io.feed(keys);
        return editor_read_and_parse(&c.ctx, &b.ed);
    }
    // One synchronous read without parsing.
    std::string read(const std::string &keys) {
        b.io.feed(keys);
        return editor_readline(&c.ctx, &b.ed);
    }
    std::string out() { return b.io.take(); }
    std::vector<std::string> history() const {
        std::vector<std::string> h;
        if (b.ed.history == nullptr)
            return h;
        for (void *e = list_get_head(b.ed.history); e != nullptr;
             e = list_get_next(b.ed.history, e))
            h.emplace_back(static_cast<editor_history_entry_t *>(e)->text);
        return h;
    }

    test::NoTerminal no_terminal;
    test::EditorBench b{80};
    test::Context c;
};

TEST_F(Session, TabCompletesAUniqueKeywordWithASeparator) {
    EXPECT_EQ(read("sh\t\r"), "show ");
    EXPECT_EQ(b.ed.cursor, 5);
    EXPECT_EQ(out(), "> show \r> show    \b\b\b");
}

TEST_F(Session, TabOnAnAmbiguousWordListsTheChoicesAndRedraws) {
    EXPECT_EQ(read("s\t\r"), "s");
    EXPECT_EQ(b.transcript(),
              (Rows{"> s", "  ^", "'s' is ambiguous.  Possible choices:", "",
                    help("set", "Set a parameter"),
                    help("show", "Show system state"), "", "> s"}));
    EXPECT_EQ(b.screen.cursor().col, 3);
}

TEST_F(Session, TabOnAnUnknownWordReportsASyntaxError) {
    EXPECT_EQ(read("x\t\r"), "x");
    EXPECT_EQ(b.transcript(),
              (Rows{"> x", "  ^", "Syntax error at `x'.", "", "> x"}));
}

TEST_F(Session, TabAfterACompleteKeywordAddsOnlyTheSeparator) {
    EXPECT_EQ(read("show\t\r"), "show ");
    EXPECT_EQ(read("show interfaces br\t\r"), "show interfaces brief ");
}

TEST_F(Session, TabInsideAWordCompletesThatWord) {
    EXPECT_EQ(read("sh ver\x01\x06\t\r"), "show ver");
    EXPECT_EQ(b.ed.cursor, 4);  // the separator was already there
}

TEST_F(Session, TabAfterASpaceOrOnAnEmptyLineRingsTheBell) {
    EXPECT_EQ(read("\t\r"), "");
    EXPECT_EQ(out(), "> \a");
    EXPECT_EQ(read("show \t\r"), "show ");
    EXPECT_EQ(out(), "> show \a");
}

TEST_F(Session, CompletionTrimsSeparatorsAfterTheCursorOnly) {
    EXPECT_EQ(read(" sh   \x02\x02\x02\t\r"), " show ");
}

TEST_F(Session, HelpAfterAWordListsTheNextLevel) {
    EXPECT_EQ(read("show ?\r"), "show ");
    EXPECT_EQ(b.transcript(),
              (Rows{"> show", help("clock", "System clock"),
                    help("interfaces", "Interface status"),
                    help("users", "Logged-in users"),
                    help("version", "Software version"), "", "> show"}));
}

TEST_F(Session, HelpInsideAWordListsTheMatchingKeywords) {
    EXPECT_EQ(read("sh?\r"), "sh");
    EXPECT_EQ(b.transcript(),
              (Rows{"> sh", help("show", "Show system state"), "", "> sh"}));
}

TEST_F(Session, AFreeTextLevelListsInsteadOfCompleting) {
    EXPECT_EQ(read("set hostname ab\t\r"), "set hostname ab");
    EXPECT_EQ(b.transcript(),
              (Rows{"> set hostname ab", help("<word>", "New host name"), "",
                    "> set hostname ab"}));
}

TEST_F(Session, OptionWordsCompleteInsideALoop) {
    EXPECT_EQ(read("interface e0 mtu 5 de\t\r"),
              "interface e0 mtu 5 description ");
}

// The option word being completed is offered although its own match
// entered the option; an option used by an earlier word is not.
TEST_F(Session, AnOptionIsOfferedToTheWordThatEntersIt) {
    EXPECT_EQ(read("interface e0 mt\t\r"), "interface e0 mtu ");
    EXPECT_EQ(read("interface e0 mt?\r"), "interface e0 mt");
    EXPECT_NE(b.io.output().find(help("mtu", "Maximum transfer unit")),
              std::string::npos);
    EXPECT_EQ(b.transcript().back(), "> interface e0 mt");
    EXPECT_EQ(read("interface e0 mtu 5 mt\t\r"), "interface e0 mtu 5 mt");
}

TEST_F(Session, InsideQuotesHelpAndCompletionAreOrdinary) {
    EXPECT_EQ(read("set hostname \"a?\tb\r"), "set hostname \"a?b");
    EXPECT_EQ(b.ed.in_quotes, 1);
    EXPECT_EQ(read("set hostname a\\\"?\x15?\r"), "");
    EXPECT_NE(out().find(help("set", "Set a parameter")), std::string::npos);
}

TEST_F(Session, EscapeSequencesLeaveTheirPrintableCharacters) {
    EXPECT_EQ(read("sh\x1b[A\r"), "sh[A");
}

TEST_F(Session, NulIsDroppedAndTheIdleHookRunsBeforeEveryRead) {
    idle_calls = 0;
    b.ed.idle_hook = count_idle;
    b.io.feed(std::string("a\0b\r", 4));
    EXPECT_STREQ(editor_readline(&c.ctx, &b.ed), "ab");
    EXPECT_EQ(idle_calls, 4);
}

TEST_F(Session, EndOfInputEndsTheLineAndSetsEof) {
    EXPECT_EQ(read("sho"), "sho");
    EXPECT_EQ(b.ed.eof, 1);
    EXPECT_EQ(read("x\r"), "x");  // a later read reads on
    EXPECT_EQ(b.ed.eof, 1);       // and never clears eof
}

struct WordEraseCase {
    const char *typed;
    const char *left;
};

class WordErase : public Session,
                  public testing::WithParamInterface<WordEraseCase> {};

TEST_P(WordErase, TakesTheWordAndTheSeparatorsAfterIt) {
    const WordEraseCase w = GetParam();
    EXPECT_EQ(read(std::string(w.typed) + "\x17\r"), w.left);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WordErase,
    testing::Values(WordEraseCase{"show  interfaces", "show  "},
                    WordEraseCase{"show  ", ""}, WordEraseCase{"   ", " "},
                    WordEraseCase{"show", ""}));

// Without a terminal the word-erase and kill keys are both 23: the word
// erase, tried first, wins.
TEST_F(Session, WithoutATerminalTwentyThreeErasesAWord) {
    editor_init_config(&b.ed);
    ASSERT_EQ(b.ed.kill_key, 23);
    EXPECT_EQ(read("show  interfaces\x17\r"), "show  ");
}

TEST_F(Session, WordEraseAfterALeadingSpaceRingsTheBell) {
    EXPECT_EQ(read(" a\x01\x06\x17\r"), " a");
    EXPECT_EQ(out(), "> " + std::string(" a") + "\b\b" + " " + "\a");
}

TEST_F(Session, EraseAndDeleteKeys) {
    EXPECT_EQ(read("shoow\x7f\x7f\x08w\x01\x04\r"), "hw");
    EXPECT_EQ(read("ab\x01\x06\x06\x04\r"), "ab");
}

TEST_F(Session, KillToEndAtTheEndWritesNothing) {
    EXPECT_EQ(read("abc\x0b\r"), "abc");
    EXPECT_EQ(out(), "> abc");
}

// After the open quote is killed, '?' and TAB are keys again.
TEST_F(Session, KillingAnOpenQuoteEndsTheQuotedText) {
    EXPECT_EQ(read("show \"abc\x15sh\t\r"), "show ");
    EXPECT_EQ(b.ed.in_quotes, 0);
    EXPECT_EQ(read("show \"abc\x02\x02\x02\x02\x0b?\r"), "show ");
    EXPECT_EQ(b.ed.in_quotes, 0);
    EXPECT_NE(out().find(help("version", "Software version")),
              std::string::npos);
}

TEST_F(Session, SecondCompletionKeyCompletesAtEnter) {
    b.ed.complete2_key = ' ';
    EXPECT_EQ(read("sh\r"), "show ");
    EXPECT_EQ(read("sh\x02\r"), "sh");  // cursor inside: nothing
    EXPECT_EQ(read("show  \r"), "show ");
    EXPECT_EQ(b.ed.error_shown, 0);
    // After a blank there is no word to complete: the row is only redrawn.
    out();
    EXPECT_EQ(read("show \r"), "show ");
    EXPECT_EQ(out(), "> show \r> show    \b\b\b");
}

TEST_F(Session, SecondCompletionKeyOnAFreeTextWordListsIt) {
    b.ed.complete2_key = ' ';
    EXPECT_EQ(read("set hostname ab \"x y\"\r"), "set hostname ab\"x y\"");
}

TEST_F(Session, DotModeCompletesWithADot) {
    b.ed.dot_mode = 1;
    EXPECT_EQ(read("sh\t\r"), "show.");
    b.ed.complete2_key = 24;
    EXPECT_EQ(read("show.\r"), "show.");
    EXPECT_EQ(b.io.output().back(), '\a');
}

TEST_F(Session, DotModeAddsNoSeparatorInsideParentheses) {
    b.ed.dot_mode = 1;
    int new_line = 1;
    b.io.feed("sh\t");
    EXPECT_EQ(editor_readline_async(&c.ctx, &b.ed, &new_line), nullptr);
    EXPECT_EQ(editor_readline_async(&c.ctx, &b.ed, &new_line), nullptr);
    b.ed.in_parens = 1;
    EXPECT_EQ(editor_readline_async(&c.ctx, &b.ed, &new_line), nullptr);
    EXPECT_EQ(b.text(), "show");
}

TEST_F(Session, ParenthesesAreTrackedInDotModeOnly) {
    int new_line = 1;
    b.io.feed("(a)(");
    for (int i = 0; i < 4; i++)
        editor_readline_async(&c.ctx, &b.ed, &new_line);
    EXPECT_EQ(b.ed.in_parens, 0);
    b.ed.dot_mode = 1;
    new_line = 1;
    b.io.feed("(a");
    editor_readline_async(&c.ctx, &b.ed, &new_line);
    editor_readline_async(&c.ctx, &b.ed, &new_line);
    EXPECT_EQ(b.ed.in_parens, 1);
    b.io.feed(")");
    editor_readline_async(&c.ctx, &b.ed, &new_line);
    EXPECT_EQ(b.ed.in_parens, 0);
    b.io.feed("\x08");  // erasing the ')' reopens the group
    editor_readline_async(&c.ctx, &b.ed, &new_line);
    EXPECT_EQ(b.ed.in_parens, 1);
    b.io.feed("\x08");  // erasing a word's letter inside leaves it open
    editor_readline_async(&c.ctx, &b.ed, &new_line);
    EXPECT_EQ(b.ed.in_parens, 1);
}

TEST_F(Session, AQuoteAfterABackslashDoesNotOpenQuotes) {
    int new_line = 1;
    b.io.feed("a\\\"");
    for (int i = 0; i < 3; i++)
        editor_readline_async(&c.ctx, &b.ed, &new_line);
    EXPECT_EQ(b.ed.in_quotes, 0);
    b.io.feed("\"");
    editor_readline_async(&c.ctx, &b.ed, &new_line);
    EXPECT_EQ(b.ed.in_quotes, 1);
}

// Quotes as the tokenizer reads them: a backslash escapes a backslash too,
// so after a\\"b c" the quotes are closed and '?' and TAB are keys.
struct ClosedQuoteCase {
    const char *line;
    const char *key;
    Rows rows;  // the screen after the key and Enter
};

void PrintTo(const ClosedQuoteCase &k, std::ostream *os) {
    *os << "[" << k.line << "] then " << (k.key[0] == '\t' ? "TAB" : k.key);
}

class KeysAfterClosedQuotes
    : public Session,
      public testing::WithParamInterface<ClosedQuoteCase> {};

TEST_P(KeysAfterClosedQuotes, AreKeysNotCharacters) {
    const ClosedQuoteCase &k = GetParam();
    EXPECT_EQ(read(std::string(k.line) + k.key + "\r"), k.line);
    EXPECT_EQ(b.ed.in_quotes, 0);
    EXPECT_EQ(b.transcript(), k.rows);
}

const char kEscapedX[] = "x a\\\\\"b c\"";
const char kEscapedHostname[] = "set hostname a\\\\\"b c\"";

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysAfterClosedQuotes,
    testing::Values(ClosedQuoteCase{kEscapedX, "?",
                                    Rows{std::string("> ") + kEscapedX, "  ^",
                                         "Syntax error at `x'.", "",
                                         std::string("> ") + kEscapedX}},
                    ClosedQuoteCase{kEscapedX, "\t",
                                    Rows{std::string("> ") + kEscapedX, "  ^",
                                         "Syntax error at `x'.", "",
                                         std::string("> ") + kEscapedX}},
                    ClosedQuoteCase{kEscapedHostname, "?",
                                    Rows{std::string("> ") + kEscapedHostname,
                                         help("<word>", "New host name"), "",
                                         std::string("> ") + kEscapedHostname}},
                    ClosedQuoteCase{
                        kEscapedHostname, "\t",
                        Rows{std::string("> ") + kEscapedHostname,
                             help("<word>", "New host name"), "",
                             std::string("> ") + kEscapedHostname}}));

// What the tokenizer says of a line: 1 open quotes, 0 closed, -1 refused
// for another reason (a backslash before anything but '"' or '\').
int tokenizer_quotes(const std::string &line) {
    test::Context words;
    if (parser_convert_to_words(line.c_str(), &words.ctx) == PARSER_SUCCESS)
        return 0;
    return strcmp(words.ctx.error_text, "No closing quote found in line.") == 0
               ? 1
               : -1;
}

// Every string of up to `longest` characters of the alphabet.
std::vector<std::string> every_string(const std::string &alphabet,
                                      size_t longest) {
    std::vector<std::string> strings{""};
    for (size_t at = 0; at < strings.size(); at++)
        if (strings[at].size() < longest)
            for (char c : alphabet)
                strings.push_back(strings[at] + c);
    return strings;
}

// Every line of up to six characters made of quotes, backslashes, a letter
// and a blank, typed: the quote flag is the tokenizer's open quote.
TEST_F(Session, TheQuoteFlagOfEveryTypedLineIsTheTokenizers) {
    int compared[2] = {0, 0};
    for (const std::string &line : every_string("\"\\a ", 6)) {
        ASSERT_EQ(read(line + "\r"), line);
        int open = tokenizer_quotes(line);
        if (open < 0)
            continue;
        EXPECT_EQ(b.ed.in_quotes, open) << "[" << line << "]";
        compared[open]++;
    }
    EXPECT_GT(compared[0], 500);
    EXPECT_GT(compared[1], 500);
}

// Edits change what the quotes after them mean: a backslash typed before a
// quote escapes it, one erased frees it, a quote typed or deleted among
// backslashes pairs them anew.  Every sequence of up to five of these keys
// leaves the tokenizer's quote flag.
TEST_F(Session, TheQuoteFlagFollowsEveryEdit) {
    int compared = 0;
    for (const std::string &typed : every_string("\"\\a \x02\x7f\x04\x17", 5)) {
        std::string line = read(typed + "\r");
        int open = tokenizer_quotes(line);
        if (open < 0)
            continue;
        std::string shown;
        for (char c : typed)
            shown += isprint(static_cast<unsigned char>(c))
                         ? std::string(1, c)
                         : "^" + std::string(1, static_cast<char>(c ^ 0x40));
        EXPECT_EQ(b.ed.in_quotes, open)
            << "keys [" << shown << "] line [" << line << "]";
        compared++;
    }
    EXPECT_GT(compared, 10000);
}

TEST_F(Session, AQuoteRefusedByAFullLineLeavesTheFlag) {
    b.ed.line_max = 2;
    EXPECT_EQ(read("ab\"\r"), "ab");
    EXPECT_EQ(out(), "> ab\a");
    EXPECT_EQ(b.ed.in_quotes, 0);
}

TEST_F(Session, AnAcceptedLineRunsItsActionAndIsRemembered) {
    EXPECT_EQ(enter("show version\r"), PARSER_SUCCESS);
    EXPECT_EQ(out(), "> show version\n\n");
    EXPECT_EQ(fixture::actions(),
              (std::vector<std::string>{"show version: K1 K12"}));
    EXPECT_EQ(history(), (std::vector<std::string>{"show version"}));
    EXPECT_EQ(c.ctx.error_hook, editor_show_error_caret);
    EXPECT_EQ(c.ctx.editor, &b.ed);
}

TEST_F(Session, EnterOnAnEmptyLineStoresNothing) {
    EXPECT_EQ(enter("\r"), PARSER_SUCCESS);
    EXPECT_EQ(out(), "> \n");
    EXPECT_TRUE(history().empty());
}

TEST_F(Session, ASyntaxErrorIsMarkedReportedAndRemembered) {
    EXPECT_EQ(enter("show foo\r"), PARSER_SYNTAX_ERROR);
    EXPECT_EQ(out(), "> show foo\n       ^\nSyntax error at `foo'.\n\n");
    EXPECT_EQ(history(), (std::vector<std::string>{"show foo"}));
}

TEST_F(Session, AnIncompleteLineAsksForMore) {
    EXPECT_EQ(enter("show\r"), PARSER_INCOMPLETE);
    EXPECT_EQ(out(), "> show\n      ^\nMore information is needed.\n\n");
}

TEST_F(Session, AnAmbiguousLineListsTheChoices) {
    EXPECT_EQ(enter("s\r"), PARSER_AMBIGUOUS);
    EXPECT_EQ(b.transcript(),
              (Rows{"> s", "  ^", "'s' is ambiguous.  Possible choices:", "",
                    help("set", "Set a parameter"),
                    help("show", "Show system state"), "", ""}));
}

// The tokenizer's texts end with their own full stop.
TEST_F(Session, AnOpenQuoteIsReportedWithOneFullStop) {
    EXPECT_EQ(enter("show \"abc\r"), PARSER_BAD_INPUT);
    EXPECT_EQ(out(),
              "> show \"abc\n       ^\nNo closing quote found in line.\n\n");
}

TEST_F(Session, AnErrorFoundByTheCompletionAtEnterIsNotParsedAgain) {
    b.ed.complete2_key = 24;
    EXPECT_EQ(enter("x\r"), PARSER_SUCCESS);
    EXPECT_EQ(out(), "> x\n  ^\nSyntax error at `x'.\n\n");
    EXPECT_EQ(b.ed.error_shown, 0);
    EXPECT_TRUE(fixture::actions().empty());
    EXPECT_EQ(history(), (std::vector<std::string>{"x"}));
}

TEST_F(Session, HeaderAndPromptComeBeforeTheRead) {
    b.ed.header = "router";
    b.ed.prompt = "router# ";
    EXPECT_EQ(read("\r"), "");
    EXPECT_EQ(out(), "router\nrouter# ");
    b.ed.prompt = nullptr;
    b.ed.header = nullptr;
    EXPECT_EQ(read("ab\x0c\r"), "ab");
    EXPECT_EQ(out(), "ab\rab   \b\b\b");
}

TEST_F(Session, HistoryRecallAndEditing) {
    EXPECT_EQ(enter("show version\r"), PARSER_SUCCESS);
    EXPECT_EQ(enter("show clock\r"), PARSER_SUCCESS);
    fixture::actions().clear();
    EXPECT_EQ(enter("\x10\x10\x17users\r"), PARSER_SUCCESS);
    EXPECT_EQ(fixture::actions(),
              (std::vector<std::string>{"show users: K14"}));
    EXPECT_EQ(history(), (std::vector<std::string>{"show version", "show clock",
                                                   "show users"}));
    EXPECT_EQ(b.ed.saved_line, nullptr);
    b.io.take();
    EXPECT_EQ(enter("sh\x10\x0e\x0e\t\r"), PARSER_INCOMPLETE);
    EXPECT_EQ(b.ed.line, std::string("show "));
}

TEST_F(Session, TheAsynchronousFrontEndAnswersOnlyAtTheEndOfTheLine) {
    int new_line = 1;
    std::string keys = "show version\r";
    b.io.feed(keys);
    for (size_t i = 0; i + 1 < keys.size(); i++)
        EXPECT_EQ(editor_read_and_parse_async(&c.ctx, &b.ed, &new_line), 0);
    EXPECT_EQ(editor_read_and_parse_async(&c.ctx, &b.ed, &new_line),
              PARSER_SUCCESS);
    EXPECT_EQ(new_line, 1);
    EXPECT_EQ(out(), "show version\n\n");
    EXPECT_EQ(history(), (std::vector<std::string>{"show version"}));
    b.io.feed(std::string(1, '\0'));
    EXPECT_EQ(editor_read_and_parse_async(&c.ctx, &b.ed, &new_line), 0);
    EXPECT_EQ(new_line, 0);
}

// A line longer than the row, typed, edited and completed one character per
// call; the row is checked after every character.
TEST_F(Session, ALongLineStaysOnItsRow) {
    b.start();
    std::string keys = "set hostname ";
    for (int i = 0; i < 90; i++)
        keys += static_cast<char>('a' + i % 26);
    keys +=
        "\x17\x01\x06\x06\x06\x06\x06\x04\x04\x05"
        "abc\x08\x02\x02\x0b";
    int new_line = 0;
    b.io.feed(keys);
    for (size_t i = 0; i < keys.size(); i++) {
        editor_readline_async(&c.ctx, &b.ed, &new_line);
        ASSERT_TRUE(b.shows_line()) << "after key " << i;
    }
    EXPECT_EQ(b.text(), "set htname ");
}

// Random keys of every editing group (all but completion and help, which
// print other output) through the asynchronous loop; the row is checked
// after every key, and Enter starts the next line.
TEST_F(Session, RandomKeysKeepTheRowShowingTheLine) {
    static const char kKeys[] = {1,  2,  4,  5,  6,   8,   11,   12,  14,
                                 16, 18, 21, 23, 127, '"', '\\', '\r'};
    // Whatever the end of a line printed is wiped, and a new line starts.
    auto fresh_line = [this]() {
        b.flush();
        b.screen.feed("\x1b[H\x1b[2J\x1b[1;" +
                      std::to_string(b.ed.screen_width - 1) + "H##\r");
        b.start();
    };
    for (unsigned seed = 1; seed <= 8; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        int new_line = 1;
        fresh_line();
        for (int step = 0; step < 1500; step++) {
            unsigned pick = rng() % 100;
            char key = pick < 55   ? static_cast<char>('a' + rng() % 26)
                       : pick < 60 ? ' '
                                   : kKeys[rng() % sizeof kKeys];
            if (key == '\r' && rng() % 4 != 0)
                key = 'x';
            b.io.feed(std::string(1, key));
            editor_read_and_parse_async(&c.ctx, &b.ed, &new_line);
            if (new_line == 1) {
                fresh_line();
                continue;
            }
            ASSERT_TRUE(b.shows_line())
                << "step " << step << " key " << static_cast<int>(key);
        }
    }
}

struct ReportCase {
    int status;
    const char *error_text;
    const char *word;
    const char *message;
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const ReportCase &c, std::ostream *os) { *os << c.error_text; }

class ParseReport : public testing::TestWithParam<ReportCase> {};

TEST_P(ParseReport, EachStatusHasItsMessage) {
    const ReportCase r = GetParam();
    test::IoCapture io;
    test::Context c;
    c.ctx.status = r.status;
    c.ctx.error_text = r.error_text;
    c.ctx.word = r.word;
    c.ctx.stop_level = nullptr;
    editor_show_parse_error(&c.ctx);
    EXPECT_EQ(io.take(), r.message);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, ParseReport,
    testing::Values(
        ReportCase{PARSER_SUCCESS, "x", "w", ""},
        ReportCase{PARSER_RESULT_ERROR, "x", "w", ""},
        ReportCase{PARSER_AMBIGUOUS, "x", "sh",
                   "'sh' is ambiguous.  Possible choices:\n"},
        ReportCase{PARSER_SYNTAX_ERROR, "x", "foo",
                   "Syntax error at `foo'.\n\n"},
        ReportCase{PARSER_SYNTAX_ERROR, "x", nullptr, "Syntax error.\n\n"},
        ReportCase{PARSER_INCOMPLETE, "More information is needed", "w",
                   "More information is needed.\n\n"},
        ReportCase{PARSER_BAD_INPUT, "Line too long.", "w",
                   "Line too long.\n\n"},
        ReportCase{PARSER_BAD_INPUT, "Odd input", "w", "Odd input.\n\n"},
        ReportCase{9, "Unspecified Error", "w", "Unspecified Error at 'w'\n\n"},
        // The word (and a text a client's node set) is outside text: a
        // line passed in by a client may hold control bytes, shown escaped.
        ReportCase{PARSER_SYNTAX_ERROR, "x", "a\x1b]0;owned\x07",
                   "Syntax error at `a\\x1b]0;owned\\x07'.\n\n"},
        ReportCase{PARSER_AMBIGUOUS, "x", "s\x1b[2J",
                   "'s\\x1b[2J' is ambiguous.  Possible choices:\n"},
        ReportCase{PARSER_INCOMPLETE, "Host \x1b[31mred\x1b[0m unknown", "w",
                   "Host \\x1b[31mred\\x1b[0m unknown.\n\n"},
        ReportCase{9, "Unspecified Error", "w\x7f\xc3\xa9",
                   "Unspecified Error at 'w\\x7f\xc3\xa9'\n\n"}));

struct WordCase {
    const char *line;
    int pos;
    int dot_mode;
    int inside;
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const WordCase &c, std::ostream *os) {
    *os << c.line << "@" << c.pos;
}

class MiddleOfWord : public testing::TestWithParam<WordCase> {};

TEST_P(MiddleOfWord, InsideOrRightAfterAWord) {
    const WordCase w = GetParam();
    test::EditorBench b;
    b.start();
    b.type(w.line);
    b.ed.dot_mode = w.dot_mode;
    EXPECT_EQ(editor_in_middle_of_word(w.pos, &b.ed), w.inside);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MiddleOfWord,
    testing::Values(WordCase{"", 0, 0, 0}, WordCase{"show", 0, 0, 1},
                    WordCase{"show", 4, 0, 1}, WordCase{"show ", 5, 0, 0},
                    WordCase{"show x", 4, 0, 1}, WordCase{" x", 0, 0, 0},
                    WordCase{"show.", 5, 1, 0}, WordCase{"show x", 5, 1, 1}));

struct TrimCase {
    const char *line;
    int cursor;
    int dot_mode;
    const char *left;
    int cursor_after;
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const TrimCase &c, std::ostream *os) {
    *os << c.line << "@" << c.cursor;
}

class Trim : public testing::TestWithParam<TrimCase> {};

TEST_P(Trim, RemovesSeparatorsAfterTheCursorOnly) {
    const TrimCase t = GetParam();
    test::EditorBench b;
    b.start();
    b.type(t.line);
    b.ed.cursor = t.cursor;
    b.ed.dot_mode = t.dot_mode;
    b.io.take();
    editor_trim_line(&b.ed);
    EXPECT_EQ(b.text(), t.left);
    EXPECT_EQ(b.ed.cursor, t.cursor_after);
    EXPECT_EQ(b.io.take(), "");  // the screen follows at the next redraw
}

INSTANTIATE_TEST_SUITE_P(Lines, Trim,
                         testing::Values(TrimCase{"sh   ", 2, 0, "sh", 2},
                                         TrimCase{"sh   ", 5, 0, "sh   ", 5},
                                         TrimCase{"sh . ", 2, 0, "sh .", 2},
                                         TrimCase{"sh . ", 2, 1, "sh", 2},
                                         TrimCase{"   ", 0, 0, " ", 0},
                                         TrimCase{"a  ", 2, 0, "a ", 2},
                                         TrimCase{" ", 0, 0, " ", 0}));

}  // namespace

// The synchronous front end on a real pseudo-terminal: the keys are typed
// (by the idle hook, once raw mode is on) into the terminal and read from
// standard input; the terminal is left as it was found.
namespace pty_session {

int master_fd = -1;
const char *typed = nullptr;

void type_next_key() {
    if (*typed != '\0') {
        ASSERT_EQ(write(master_fd, typed++, 1), 1);
    }
}

TEST(PtySession, ReadsRawKeysAndRestoresTheTerminal) {
    int slave = -1;
    ASSERT_EQ(openpty(&master_fd, &slave, nullptr, nullptr, nullptr), 0);
    struct winsize ws = {24, 80, 0, 0};
    ASSERT_EQ(ioctl(slave, TIOCSWINSZ, &ws), 0);
    {
        test::StdinFrom on_pty(slave);
        struct termios before;
        ASSERT_EQ(tcgetattr(0, &before), 0);
        test::IoCapture io;
        parser_io.io_getchar = nullptr;  // read the terminal itself
        clearerr(stdin);
        editor_config_t ed;
        ASSERT_EQ(editor_init_config(&ed), 0);
        std::vector<char> line(128);
        ed.line = line.data();
        ed.line_max = 127;
        ed.dot_mode = 0;
        ed.idle_hook = type_next_key;
        typed = "sh\tver\t\r";
        test::Context c;
        c.ctx.tree = &fixture::kRouter;
        fixture::actions().clear();
        EXPECT_EQ(editor_read_and_parse(&c.ctx, &ed), PARSER_SUCCESS);
        EXPECT_STREQ(ed.line, "show version ");
        EXPECT_EQ(fixture::actions(),
                  (std::vector<std::string>{"show version: K1 K12"}));
        struct termios after;
        ASSERT_EQ(tcgetattr(0, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        // Raw mode typed nothing back: the terminal echoed no key.
        fcntl(master_fd, F_SETFL, O_NONBLOCK);
        char echoed[64];
        EXPECT_EQ(read(master_fd, echoed, sizeof echoed), -1);
        editor_cleanup_config(&ed);
    }
    close(slave);
    close(master_fd);
}

}  // namespace pty_session

namespace {

// An input hook may return any int; the editor judges only its byte.
int odd_keys_left = 0;
int odd_key_hook() {
    static const int keys[] = {1000, -2, 'o', 'k', '\r'};
    return keys[5 - odd_keys_left--];
}

TEST_F(Session, KeysOutsideTheByteRangeAreJudgedByTheirByte) {
    parser_io_vector_t v = parser_io;
    v.io_getchar = odd_key_hook;
    parser_io_vector_set(&v);
    odd_keys_left = 5;
    std::string line = editor_readline(&c.ctx, &b.ed);
    EXPECT_EQ(line, "ok");  // 1000 and -2 are not printable in the C locale
}

TEST_F(Session, ASuccessfulLineKeepsItsErrorTextUnchanged) {
    EXPECT_EQ(enter("show version\r"), PARSER_SUCCESS);
    EXPECT_STREQ(c.ctx.error_text, "Unspecified Error");
}

}  // namespace
