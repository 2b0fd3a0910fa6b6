// The statement reader of the grammar language (reader.cpp, atoms.cpp).
#ifndef CLIPARSE_TOOLS_GRAMMAR_READER_H
#define CLIPARSE_TOOLS_GRAMMAR_READER_H

#include <string>
#include <vector>

#include "ast.h"
#include "lexer.h"

namespace cligrammar {

// Holds the state of one file's parse: the lexer, the token ahead and pointers to the caller's
// output, diagnostics and include stack. Reading starts when the constructor loads the first
// token, and file() then runs to the end of the text. The bool methods return true with their
// tokens consumed.
class Reader {
public:
    Reader(const std::string &text, const std::string *file, Diagnostics *diag,
           File *out, const ReadFn &read, std::vector<std::string> *stack);
    void file();

private:
    void advance();
    bool is_word(const char *w) const;
    bool is_punct(char c) const;
    bool fail(const std::string &message);
    bool fail_at(const Loc &at, const std::string &message);
    bool expect_punct(char c, const char *what);
    bool end_of_statement();
    bool name(std::string *out, const char *what);
    bool is_name_token() const;
    void skip_block();
    bool c_name(std::string *out, const char *what);

    void statement();
    void include(const std::string &path, const Loc &at);
    void nodetype(const Loc &at);
    bool subtree_id(int32_t *id);
    bool block_header(bool mode, Body *body);
    bool block(Body *body);
    bool command(Command *c);
    bool level(int *out);
    bool action(Action *a);
    bool sequence(Seq *seq, int depth);
    bool alternatives(Item *item, int depth);
    bool atom(Atom *a);
    bool atom_base(Atom *a);
    bool value_type(Kind kind, bool host, Atom *a);
    bool atom_suffixes(Atom *a);
    bool attribute(Atom *a);
    bool range(const std::string &body, Kind kind, Atom *a);

    Lexer lexer_;
    // The first token not yet consumed; advance() overwrites it, so its text must be copied out
    // first.
    Token tok_;
    Diagnostics *diag_;
    File *out_;
    // A reference, so the caller's function must outlive the reader.
    const ReadFn &read_;
    // Shared along a chain of includes; include() pushes a path before reading the file and pops
    // it afterwards.
    std::vector<std::string> *stack_;
};

std::string describe(const Token &t);
// Decimal or 0x hexadecimal, with an optional minus sign.
bool parse_int(const std::string &s, int64_t *out);
bool parse_uint(const std::string &s, uint64_t *out);
bool is_c_name(const std::string &s);
// Letters, digits and '_', not starting with a digit.
bool is_identifier(const std::string &s);

}  // namespace cligrammar

#endif
