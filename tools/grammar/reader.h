// The statement reader of the grammar language (reader.cpp, atoms.cpp).
#ifndef CLIPARSE_TOOLS_GRAMMAR_READER_H
#define CLIPARSE_TOOLS_GRAMMAR_READER_H

#include <map>
#include <string>
#include <vector>

#include "ast.h"
#include "lexer.h"
#include "sources.h"

namespace cligrammar {

// What the readers of one grammar share: where files come from, and for
// each file read where its statements went in the File.
struct Includes {
    struct Unit {
        bool open = true;  // being read: an include of it is a cycle
        size_t modes[2] = {}, subtrees[2] = {}, bindings[2] = {};
    };
    Sources *sources = nullptr;
    std::map<FileId, Unit> units;
    // The files being read, the main one first: a cycle's path.
    std::vector<std::pair<FileId, const std::string *>> open;
    int depth = 0;        // 0 in the main file
    size_t repeated = 0;  // statements added again by repeated includes
};

class Reader {
public:
    Reader(const std::string &text, const std::string *file, Diagnostics *diag,
           File *out, Includes *includes);
    void file();

private:
    void advance();
    bool is_word(const char *w) const;
    [[nodiscard]] bool is_punct(char c) const;
    bool fail(const std::string &message);
    bool fail_at(const Loc &at, const std::string &message);
    bool skip_line();
    bool expect_punct(char c, const char *what);
    bool end_of_statement();
    bool name(std::string *out, const char *what);
    [[nodiscard]] bool is_name_token() const;
    void skip_block();
    bool c_name(std::string *out, const char *what);
    bool fail_c_name(const char *what);

    void statement();
    void include(const std::string &path, const Loc &at);
    void include_again(const Includes::Unit &unit);
    [[nodiscard]] std::string cycle(const FileId &again,
                                    const std::string &named) const;
    void nodetype(const Loc &at);
    bool nodetype_slots(Binding *b);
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
    bool value_type(Kind kind, const std::string &word, Atom *a);
    bool atom_suffixes(Atom *a);
    bool attribute(Atom *a);
    bool valued_choice(Item *item);
    bool range(const std::string &body, Kind kind, Atom *a);

    Lexer lexer_;
    Token tok_;
    Diagnostics *diag_;
    File *out_;
    Includes *includes_;
};

// A token as a finding names it ("'word'", "string \"text\"", ...).
std::string describe(const Token &t, const Diagnostics &diag);
// Decimal or 0x hexadecimal, with an optional minus sign.
bool parse_int(const std::string &s, int64_t *out);
bool parse_uint(const std::string &s, uint64_t *out);
bool is_c_name(const std::string &s);
// A keyword or alternative token of C or C++ (no name in the output).
bool is_c_keyword(const std::string &s);
// Letters, digits and '_', not starting with a digit.
bool is_identifier(const std::string &s);
// The name of the null-ended list nearest `word` by edit distance, when
// it is near enough to be a misspelling of it (at most two edits, fewer
// than the word's length); null otherwise.
const char *closest(const std::string &word, const char *const *names);

}  // namespace cligrammar

#endif
