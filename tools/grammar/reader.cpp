// Reads the statements of a .cli file into the syntax tree, and the
// findings' Diagnostics.  Words and their suffixes become Atoms
// (atoms.cpp); included files are read by includes.cpp.
#include "reader.h"

#include <algorithm>

#include "lexer.h"

namespace cligrammar {

// Each severity has its own count, which goes up before the test, so findings past the limit or
// without a sink are still counted. The 49th error is passed on as it is, the 50th with the
// closing remark added, and the 51st is dropped.
void Diagnostics::report(Severity severity, const Loc &at,
                         const std::string &message) {
    const int kMaxErrors = 50;
    int &count = severity == SEV_ERROR     ? errors_
                 : severity == SEV_WARNING ? warnings_
                                           : notes_;
    if (++count > kMaxErrors || !sink_)
        return;
    sink_(severity, at,
          count < kMaxErrors ? message
                             : message +
                                   " (and no more findings of this kind "
                                   "are reported)");
}

const char *Diagnostics::word(Severity severity) {
    return severity == SEV_ERROR     ? "error"
           : severity == SEV_WARNING ? "warning"
                                     : "note";
}

// Equal names give the same pointer, so files can be told apart by comparing pointers, as shown()
// does. A returned pointer is good only as long as files_ keeps its elements in place when it
// grows.
const std::string *Diagnostics::intern(const std::string &file_name) {
    for (const std::string &f : files_)
        if (f == file_name)
            return &f;
    files_.push_back(file_name);
    return &files_.back();
}

std::string Diagnostics::where(const Loc &at) {
    return (at.file != nullptr ? *at.file : std::string("<input>")) + ":" +
           std::to_string(at.line) + ":" + std::to_string(at.column);
}

// Makes text fit for one line of a finding. Text from an included file is cut to kShownBytes,
// while text from the main file, or with no file known, is kept whole. The cut counts bytes before
// escaping, so the result can be longer than the limit.
std::string Diagnostics::shown(const Loc &from, const std::string &text) const {
    bool included =
        main_ != nullptr && from.file != nullptr && from.file != main_;
    size_t n =
        included && text.size() > kShownBytes ? kShownBytes : text.size();
    std::string out;
    for (size_t i = 0; i < n; i++) {
        // Without the cast a byte from 0x80 up could be negative where char is signed, and would
        // be taken for a control character. As it is, such bytes are copied unchanged.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            // The high four bits give the first digit and the low four the second: byte 0x1b
            // becomes \x1b.
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return n < text.size() ? out + "..." : out;
}

Reader::Reader(const std::string &text, const std::string *file,
               Diagnostics *diag, File *out, Includes *includes)
    : lexer_(text, file, diag), diag_(diag), out_(out), includes_(includes) {
    // tok_ is the one token of lookahead. Reading it here sets up the rule the methods follow:
    // they start with tok_ not yet consumed and leave it at the first token they did not use.
    tok_ = lexer_.next();
}

void Reader::advance() { tok_ = lexer_.next(); }

bool Reader::is_word(const char *w) const {
    return tok_.kind == T_WORD && tok_.text == w;
}
bool Reader::is_punct(char c) const {
    return tok_.kind == T_PUNCT && tok_.punct == c;
}

// The result is false in every case, so a caller can report, skip and give up with a single
// return. The message is put at the current token, so call this before advancing past the
// offending one.
bool Reader::fail(const std::string &message) {
    return fail_at(tok_.loc, message);
}

bool Reader::fail_at(const Loc &at, const std::string &message) {
    diag_->error(at, message);
    return skip_line();
}

// Resynchronises at the next line (after an error already reported).
bool Reader::skip_line() {
    // Stops in front of the line end without consuming it. The loops in file() and block() step
    // over it, and skip_block() needs to see it to recognise a '}' that starts a line.
    while (tok_.kind != T_NEWLINE && tok_.kind != T_EOF)
        advance();
    return false;
}

bool Reader::expect_punct(char c, const char *what) {
    if (!is_punct(c))
        return fail(std::string("expected '") + c + "' " + what);
    advance();
    return true;
}

bool Reader::end_of_statement() {
    // The end of the file counts as the end of a line, so a last line without a line break is
    // accepted.
    if (tok_.kind != T_NEWLINE && tok_.kind != T_EOF)
        return fail("unexpected " + describe(tok_, *diag_) +
                    " at the end of the statement");
    // Only a line end is consumed. The end of the file stays in tok_, where the calling loops test
    // for it.
    if (tok_.kind == T_NEWLINE)
        advance();
    return true;
}

std::string describe(const Token &t, const Diagnostics &diag) {
    // The text goes through shown() first, so a quoted token cannot break the line of the finding,
    // and one from an included file is shortened.
    std::string text = diag.shown(t.loc, t.text);
    switch (t.kind) {
    case T_EOF:
        return "end of file";
    case T_NEWLINE:
        return "end of line";
    case T_STRING:
        return "string \"" + text + "\"";
    case T_ANGLE:
        return "'<" + text + ">'";
    case T_ARROW:
        return "'->'";
    case T_ELLIPSIS:
        return "'...'";
    case T_PUNCT:
        return std::string("'") + t.punct + "'";
    case T_REF:
        return "'$" + text + "'";
    case T_LEVEL:
        return "'@" + text + "'";
    case T_ATTR:
        return "'%" + text + "'";
    default:
        return "'" + text + "'";
    }
}

namespace {

// Levenshtein distance, one row at a time; `b` is a known name (short), and
// a word longer than any of them by more than the bound is not measured.
size_t edit_distance(const std::string &a, const std::string &b) {
    // After round i, row[j] is the number of edits between the first i characters of a and the
    // first j of b. Round 0 compares with nothing, so it takes j insertions.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            // The old row[j] is saved before it is overwritten, since the next column needs it as
            // its diagonal.
            size_t above = row[j];
            // The cheapest of dropping a character of a, adding one of b, or matching the two,
            // which is free when they are equal. Two swapped letters cost 2: "mdoe" is two edits
            // from "mode".
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

const char *closest(const std::string &word, const char *const *names) {
    const size_t kMaxEdits = 2;
    const char *best = nullptr;
    // Starting at 3 makes the strict comparison below accept distances up to 2. On a tie the name
    // that comes first in the list wins.
    size_t best_distance = kMaxEdits + 1;
    for (; *names != nullptr; names++) {
        std::string name = *names;
        // A word more than two characters longer than the name needs more than two deletions, so
        // the distance need not be computed.
        if (word.size() > name.size() + kMaxEdits)
            continue;
        size_t d = edit_distance(word, name);
        // The second test stops short words from matching nearly anything: a two-letter word may
        // differ by one edit, and a one-letter word must match exactly.
        if (d < best_distance && d < word.size()) {
            best = *names;
            best_distance = d;
        }
    }
    return best;
}

bool Reader::is_name_token() const {
    return tok_.kind == T_WORD &&
           std::all_of(tok_.text.begin(), tok_.text.end(),
                       [](char c) { return is_name_char(c); });
}

// After a block's header failed: the lines up to the one that starts with
// the closing '}', so that its commands do not read as statements.
void Reader::skip_block() {
    while (tok_.kind != T_EOF) {
        // Only a '}' that is the first token after a line end closes the block. One inside a line,
        // as in an option set, is passed over.
        if (tok_.kind == T_NEWLINE) {
            advance();
            if (is_punct('}')) {
                advance();
                return;
            }
        } else {
            advance();
        }
    }
}

bool Reader::name(std::string *out, const char *what) {
    if (!is_name_token())
        return fail(std::string("expected ") + what);
    *out = tok_.text;
    advance();
    return true;
}

// The token is no C name: a keyword is told as one.
bool Reader::fail_c_name(const char *what) {
    std::string message = std::string("expected ") + what;
    // A keyword looks like a well-formed name, so the message adds why it was refused.
    if (tok_.kind == T_WORD && is_c_keyword(tok_.text))
        message += ", not the keyword '" + tok_.text + "'";
    return fail(message);
}

// A name that the generated C uses as an identifier.
bool Reader::c_name(std::string *out, const char *what) {
    if (tok_.kind != T_WORD || !is_c_name(tok_.text))
        return fail_c_name(what);
    *out = tok_.text;
    advance();
    return true;
}

void Reader::file() {
    while (tok_.kind != T_EOF) {
        if (tok_.kind == T_NEWLINE) {
            advance();
            continue;
        }
        statement();
    }
}

void Reader::statement() {
    // The location is copied now because advance() overwrites tok_. Each kind of statement is
    // reported and stored under the place of its first word.
    Loc at = tok_.loc;
    if (is_word("include")) {
        advance();
        if (tok_.kind != T_STRING) {
            fail("expected a file name in quotes after 'include'");
            return;
        }
        std::string path = tok_.text;
        // A file name goes into findings, comments of the generated C and
        // make rules, where a line break or a control byte would forge lines.
        bool plain = std::none_of(path.begin(), path.end(), [](char c) {
            // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and
            // so as control characters.
            return static_cast<unsigned char>(c) < 32 || c == 127;
        });
        if (!plain) {
            fail("a file name may not hold a control character");
            return;
        }
        advance();
        // The file is read only once the include line has proved complete, and tok_ is then
        // already past that line.
        if (end_of_statement())
            include(path, at);
    } else if (is_word("mode") || is_word("subtree")) {
        // Noted before advance(), after which tok_ no longer holds the word that tells a mode from
        // a subtree.
        bool mode = is_word("mode");
        advance();
        Body body;
        body.loc = at;
        // A failed header has left tok_ at the end of its line, which is where skip_block() can
        // start looking for the closing '}'.
        if (!block_header(mode, &body)) {
            skip_block();
            return;
        }
        if (block(&body))
            (mode ? out_->modes : out_->subtrees).push_back(std::move(body));
    } else if (is_word("dynamic") || is_word("generator")) {
        Binding b;
        b.kind = is_word("dynamic") ? REF_DYNAMIC : REF_GENERATOR;
        b.loc = at;
        advance();
        // The chain stops at the first part that fails, which has then reported the error and
        // skipped the line. The binding is stored only when all of it was read.
        if (name(&b.name, "a name") && expect_punct('=', "after the name") &&
            c_name(&b.function, "a C name") && end_of_statement())
            out_->bindings.push_back(std::move(b));
    } else if (is_word("nodetype")) {
        nodetype(at);
    } else {
        std::string message =
            "expected 'mode', 'subtree', 'dynamic', 'generator', 'nodetype' "
            "or 'include', not " +
            describe(tok_, *diag_);
        if (includes_->depth == 0) {
            fail(message);
            return;
        }
        // An included file may be any file: one whose statements are not
        // statements is not read on, so that its lines are not reported
        // (and quoted) one by one.
        diag_->error(tok_.loc,
                     message + "; the rest of this included file is not read");
        // tok_ was read before the stop, so it has to be replaced for the loop in file() to see
        // the effect.
        lexer_.stop();
        advance();
    }
}

// mode NAME [prompt "text"] [end MODE]  |  subtree NAME [%id=N], up to
// the '{'.
bool Reader::block_header(bool mode, Body *body) {
    // A mode's name joins the prefix in C names: letters, digits, '_'.
    if (mode ? tok_.kind != T_WORD || !is_identifier(tok_.text)
             : !is_name_token())
        return fail(mode ? "expected a mode name (letters, digits and '_')"
                         : "expected a subtree name");
    body->name = tok_.text;
    advance();
    if (mode && is_word("prompt")) {
        advance();
        if (tok_.kind != T_STRING)
            return fail("expected the prompt text in quotes");
        body->has_prompt = true;
        body->prompt = tok_.text;
        advance();
    }
    if (mode && is_word("end")) {
        advance();
        // The place of the name is kept apart from the block's own, so that a finding can point at
        // it. The mode is not looked up here.
        body->end_loc = tok_.loc;
        if (tok_.kind != T_WORD || !is_identifier(tok_.text))
            return fail("expected the name of the mode 'end' returns to");
        body->end = tok_.text;
        advance();
    }
    if (!mode && tok_.kind == T_ATTR && tok_.text == "id")
        return subtree_id(&body->id);
    return true;
}

bool Reader::subtree_id(int32_t *id) {
    int64_t v = 0;
    // The value is read in 64 bits and checked before it is narrowed, so 2147483648 is refused
    // instead of wrapping to a negative id.
    if (!tok_.has_value || !parse_int(tok_.value, &v) || v < 0 || v > INT32_MAX)
        return fail("'%id' needs a number from 0 to 2147483647");
    *id = static_cast<int32_t>(v);
    advance();
    return true;
}

// '{' NEWLINE commands '}'
bool Reader::block(Body *body) {
    if (!expect_punct('{', "to open the block")) {
        skip_block();
        return false;
    }
    for (;;) {
        if (tok_.kind == T_NEWLINE) {
            advance();
        } else if (is_punct('}')) {
            advance();
            // Anything after the '}' on its line is an error, and the whole block is then not
            // stored.
            return end_of_statement();
        } else if (tok_.kind == T_EOF) {
            // Reported at the start of the block, since the end of the file would not tell which
            // block was left open. There is no line left to skip.
            diag_->error(body->loc, "'" + diag_->shown(body->loc, body->name) +
                                        "' has no closing '}'");
            return false;
        } else {
            // A command that fails is left out, but the loop goes on, so one run can report errors
            // in several commands of a block.
            Command c;
            if (command(&c))
                body->commands.push_back(std::move(c));
        }
    }
}

bool Reader::command(Command *c) {
    c->loc = tok_.loc;
    if (tok_.kind == T_LEVEL) {
        if (!level(&c->level))
            return false;
    }
    if (!sequence(&c->seq, 0))
        return false;
    c->end = tok_.loc;
    if (c->seq.empty())
        return fail("a command needs at least one word");
    // An arrow is the only stop of sequence() that leads to an action; action() relies on this and
    // steps over it unchecked.
    if (tok_.kind == T_ARROW && !action(&c->action))
        return false;
    // Other tokens that ended the sequence, such as a stray '|' or ')', are reported here, and so
    // is a '}' on the same line as the command.
    return end_of_statement();
}

bool Reader::level(int *out) {
    int64_t v = 0;
    if (!parse_int(tok_.text, &v) || v < 0 || v > INT32_MAX)
        return fail("a privilege level is a number from 0 to 2147483647");
    *out = static_cast<int>(v);
    advance();
    return true;
}

// -> function [ '(' number | "text" ')' ] [ "help" ]
bool Reader::action(Action *a) {
    advance();
    a->present = true;
    a->loc = tok_.loc;
    if (tok_.kind != T_WORD || !is_c_name(tok_.text))
        return fail_c_name("the name of a C function after '->'");
    a->function = tok_.text;
    advance();
    if (is_punct('(')) {
        advance();
        // Once there is a '(' an argument is required, so f() is refused. For f(3) "text" the
        // action gets ARG_INT with number 3, and the string becomes its help.
        if (tok_.kind == T_STRING) {
            a->arg = ARG_STRING;
            a->text = tok_.text;
        } else if (tok_.kind == T_WORD && parse_int(tok_.text, &a->number)) {
            a->arg = ARG_INT;
        } else {
            return fail("an action's argument is a number or a string");
        }
        advance();
        if (!expect_punct(')', "after the action's argument"))
            return false;
    }
    if (tok_.kind == T_STRING) {
        a->has_help = true;
        a->help = tok_.text;
        advance();
    }
    return true;
}

// Items up to the end of the command, an arrow, '|' or a closing bracket.
// Inside brackets (depth > 0) line ends are blanks.
bool Reader::sequence(Seq *seq, int depth) {
    for (;;) {
        if (depth > 0)
            while (tok_.kind == T_NEWLINE)
                advance();
        // The token that ends the sequence is not consumed: the caller decides whether it is
        // allowed there. An empty sequence also returns true, and both callers refuse it
        // themselves.
        if (tok_.kind == T_NEWLINE || tok_.kind == T_EOF ||
            tok_.kind == T_ARROW || is_punct('|') || is_punct(')') ||
            is_punct(']') || is_punct('}'))
            return true;
        Item item;
        item.loc = tok_.loc;
        char open = tok_.kind == T_PUNCT ? tok_.punct : '\0';
        if (open == '(' || open == '[' || open == '{') {
            // A bound on nesting keeps the reader's recursion small.
            if (depth >= 32)
                return fail("brackets nested more than 32 deep");
            item.kind = open == '('   ? I_GROUP
                        : open == '[' ? I_OPTIONAL
                                      : I_OPTION_SET;
            // A ':' directly after a closing ')' or ']' belongs to the bracket just read, so it is
            // handled before the next item starts. An option set takes no such suffix.
            if (!alternatives(&item, depth + 1) ||
                (open != '{' && is_punct(':') && !valued_choice(&item)))
                return false;
        } else if (!atom(&item.atom)) {
            return false;
        }
        seq->push_back(std::move(item));
    }
}

bool Reader::alternatives(Item *item, int depth) {
    char close = item->kind == I_GROUP      ? ')'
                 : item->kind == I_OPTIONAL ? ']'
                                            : '}';
    // Steps over the opening bracket, which sequence() has only looked at.
    advance();
    for (;;) {
        Seq alt;
        if (!sequence(&alt, depth))
            return false;
        // Refuses "()" as well as "(a | )", so an item read without error has at least one
        // alternative and none of them is empty.
        if (alt.empty())
            return fail("an empty alternative");
        item->alts.push_back(std::move(alt));
        if (is_punct('|')) {
            advance();
            continue;
        }
        // Only the bracket that matches the opening one ends the item, so "(a ]" is reported
        // below.
        if (is_punct(close)) {
            advance();
            return true;
        }
        return fail(std::string("expected '|' or '") + close + "', not " +
                    describe(tok_, *diag_));
    }
}

}  // namespace cligrammar
