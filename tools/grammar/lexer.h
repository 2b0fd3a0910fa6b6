// Splits the text of a .cli file into tokens with their places.
#ifndef CLIPARSE_TOOLS_GRAMMAR_LEXER_H
#define CLIPARSE_TOOLS_GRAMMAR_LEXER_H

#include <string>

#include "ast.h"

namespace cligrammar {

enum TokenKind {
    T_EOF,
    T_NEWLINE,
    T_WORD,
    T_QWORD,
    T_STRING,
    T_ANGLE,
    T_REF,
    T_LEVEL,
    T_ATTR,
    T_ARROW,
    T_ELLIPSIS,
    T_PUNCT
};

struct Token {
    TokenKind kind = T_EOF;
    Loc loc;
    std::string text;  // word, string contents, angle contents, name, attribute
    std::string value;  // an attribute's value after '='
    bool has_value = false;
    char punct = 0;
    bool spaced =
        false;  // blanks before it: `BOOL <1-5>` is two words, `BOOL<a|b>` one
};

class Lexer {
public:
    Lexer(const std::string &text, const std::string *file, Diagnostics *diag)
        : text_(text), file_(file), diag_(diag) {}
    Token next();
    // Ends the text here: the next token is the end of the file.
    void stop() { pos_ = text_.size(); }

private:
    [[nodiscard]] char peek(size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    // A NUL byte is in no grammar: it is reported at its place and the
    // text ends there (peek() answers '\0' at the real end as well).
    [[nodiscard]] bool at_nul() const {
        return pos_ < text_.size() && text_[pos_] == '\0';
    }
    void nul_error() {
        diag_->error(here(), "a NUL byte, which no grammar file holds");
        stop();
    }
    void advance();
    [[nodiscard]] Loc here() const { return Loc{file_, line_, column_}; }
    void skip_blanks();
    bool quoted(char quote, Token *t);
    void angle(Token *t);
    void marked(Token *t);
    std::string run_of(bool (*accept)(char));

    const std::string &text_;
    const std::string *file_;
    Diagnostics *diag_;
    size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

bool is_word_char(char c);
bool is_name_char(char c);

}  // namespace cligrammar

#endif
