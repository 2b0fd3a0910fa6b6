/*
 * Turns grammar text into tokens, one for each call of next(): blanks are skipped, the place is
 * noted, and the first character picks the branch that consumes the rest. The branches share pos_,
 * line_ and column_, which advance() moves together so that places match the text. A string that
 * fails or an unexpected character comes back as T_EOF, so a caller learns of the error from
 * diag_, not from the token kind.
 */
#include "lexer.h"

#include <ctype.h>
#include <string.h>

namespace cligrammar {

bool is_word_char(char c) {
    // isalnum needs the cast because a negative char is outside its domain. The '\0' test matters
    // because strchr also finds the terminator: without it run_of would accept the '\0' that
    // peek() gives at the end and never stop.
    return isalnum(static_cast<unsigned char>(c)) ||
           (c != '\0' && strchr("_-./+*!?~^&", c));
}

bool is_name_char(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

void Lexer::advance() {
    if (peek() == '\n') {
        line_++;
        column_ = 1;
    } else {
        column_++;
    }
    pos_++;
}

// Blanks, comments and backslash-newline continuations; a NUL byte after
// them is reported, and the text ends there.
void Lexer::skip_blanks() {
    for (;;) {
        char c = peek();
        if (c == ' ' || c == '\t' || c == '\r') {
            advance();
        } else if (c == '\\' &&
                   (peek(1) == '\n' || (peek(1) == '\r' && peek(2) == '\n'))) {
            while (peek() != '\n')
                advance();
            // The newline is consumed here too, so line_ goes up but next() returns no T_NEWLINE.
            advance();
        } else if (c == '#') {
            // Stops before the newline, so a line that ends in a comment still yields its
            // T_NEWLINE.
            while (peek() != '\n' && peek() != '\0')
                advance();
        } else {
            if (at_nul())
                nul_error();
            return;
        }
    }
}

std::string Lexer::run_of(bool (*accept)(char)) {
    size_t start = pos_;
    while (accept(peek()))
        advance();
    return text_.substr(start, pos_ - start);
}

// "..." with \" \\ \n \t escapes, or '...' (a keyword written as is).
bool Lexer::quoted(char quote, Token *t) {
    advance();
    for (;;) {
        char c = peek();
        if (at_nul()) {
            nul_error();
            return false;
        }
        if (c == '\0' || c == '\n') {
            diag_->error(t->loc, "missing closing quote");
            return false;
        }
        advance();
        if (c == quote)
            return true;
        // Between single quotes a backslash is an ordinary character, so '\' is a complete word.
        if (c == '\\' && quote == '"') {
            if (at_nul()) {
                nul_error();
                return false;
            }
            char e = peek();
            advance();
            switch (e) {
            case 'n':
                t->text += '\n';
                break;
            case 't':
                t->text += '\t';
                break;
            case '"':
            case '\\':
                t->text += e;
                break;
            default:
                diag_->error(t->loc,
                             "unknown escape '\\" +
                                 diag_->shown(t->loc, std::string(1, e)) +
                                 "' in string");
                return false;
            }
            continue;
        }
        t->text += c;
    }
}

void Lexer::angle(Token *t) {
    advance();
    while (peek() != '>' && peek() != '\n' && peek() != '\0' && peek() != ' ' &&
           peek() != '\t') {
        t->text += peek();
        advance();
    }
    if (at_nul())
        nul_error();
    else if (peek() != '>')
        diag_->error(t->loc, "missing '>' after '<" +
                                 diag_->shown(t->loc, t->text) + "'");
    else
        advance();
}

// $name, @level, %attr or %attr=value.
void Lexer::marked(Token *t) {
    char c = peek();
    advance();
    t->kind = c == '$' ? T_REF : c == '@' ? T_LEVEL : T_ATTR;
    t->text = run_of(is_name_char);
    if (t->kind == T_ATTR && peek() == '=') {
        advance();
        t->has_value = true;
        // Values take the wider word set: `%a=1.5` gives the value `1.5`, where a name would stop
        // at the dot. `%a=` leaves has_value true and value empty.
        t->value = run_of(is_word_char);
    }
    // A level is no name: the reader tells what must follow '@'.
    if (t->text.empty() && t->kind != T_LEVEL)
        diag_->error(t->loc, std::string("a name must follow '") + c + "'");
}

Token Lexer::next() {
    size_t before = pos_;
    skip_blanks();
    Token t;
    t.spaced = pos_ != before;
    t.loc = here();
    char c = peek();
    if (c == '\0') {
        t.kind = T_EOF;
    } else if (c == '\n') {
        advance();
        t.kind = T_NEWLINE;
    } else if (c == '"' || c == '\'') {
        t.kind = c == '"' ? T_STRING : T_QWORD;
        if (!quoted(c, &t))
            t.kind = T_EOF;
    } else if (c == '<') {
        t.kind = T_ANGLE;
        angle(&t);
    } else if (c == '-' && peek(1) == '>') {
        // Tested before words, since '-' is itself a word character; the same holds for '...'
        // below.
        advance();
        advance();
        t.kind = T_ARROW;
    } else if (c == '.' && peek(1) == '.' && peek(2) == '.') {
        advance(), advance(), advance();
        t.kind = T_ELLIPSIS;
    } else if (c == '$' || c == '@' || c == '%') {
        marked(&t);
    } else if (is_word_char(c)) {
        t.kind = T_WORD;
        t.text = run_of(is_word_char);
        // WORD... : the repetition mark is not part of the word.
        if (t.text.size() > 3 &&
            t.text.compare(t.text.size() - 3, 3, "...") == 0) {
            // `show...` is read as one run of seven characters and cut to `show`; stepping back
            // three makes the next call return T_ELLIPSIS with spaced false. column_ can simply be
            // lowered because a run holds no newline.
            t.text.resize(t.text.size() - 3);
            pos_ -= 3;
            column_ -= 3;
        }
    } else {
        advance();
        t.kind = T_PUNCT;
        t.punct = c;
        if (!strchr("()[]{}|:=", c)) {
            diag_->error(t.loc, "unexpected character '" +
                                    diag_->shown(t.loc, std::string(1, c)) +
                                    "'");
            t.kind = T_EOF;
        }
    }
    return t;
}

}  // namespace cligrammar
