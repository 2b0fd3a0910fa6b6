// Writes a built grammar as C: the source with the node records, the
// operations table, the trees and the typed-argument wrappers, and the
// header that declares the trees and every callback the grammar names.
#ifndef CLIPARSE_TOOLS_GEN_EMIT_H
#define CLIPARSE_TOOLS_GEN_EMIT_H

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "grammar.h"

namespace cligen {

// The front end's names the emitters use (no using-directive: each name
// comes in on its own).
using cligrammar::ARG_INT;
using cligrammar::ARG_STRING;
using cligrammar::Binding;
using cligrammar::Capture;
using cligrammar::Diagnostics;
using cligrammar::F_BOOL;
using cligrammar::F_GEN;
using cligrammar::F_LINE;
using cligrammar::F_MAC;
using cligrammar::F_PRESENT;
using cligrammar::F_S64;
using cligrammar::F_STR;
using cligrammar::F_U32;
using cligrammar::F_U64;
using cligrammar::F_UPTR;
using cligrammar::Field;
using cligrammar::Grammar;
using cligrammar::K_ADDRESS;
using cligrammar::K_BOOLEAN;
using cligrammar::K_CLIENT;
using cligrammar::K_DYN_SUBTREE;
using cligrammar::K_DYNAMIC;
using cligrammar::K_END_OF_LINE;
using cligrammar::K_ETHADDRESS;
using cligrammar::K_IPADDRESS;
using cligrammar::K_IPMASK;
using cligrammar::K_KEYWORD;
using cligrammar::K_SIGNED;
using cligrammar::K_STRING;
using cligrammar::K_SUBTREE;
using cligrammar::K_UNSIGNED;
using cligrammar::Kind;
using cligrammar::kind_name;
using cligrammar::Level;
using cligrammar::Loc;
using cligrammar::Mode;
using cligrammar::Node;
using cligrammar::REF_DYNAMIC;
using cligrammar::REF_GENERATOR;
using cligrammar::REF_NODETYPE;
using cligrammar::Subtree;
using cligrammar::TypedAction;

class Emitter {
public:
    Emitter(const Grammar &g, std::string prefix, std::string source_name)
        : g_(g), prefix_(std::move(prefix)), source_(std::move(source_name)) {}
    std::string source(const std::string &header_include);
    std::string header(const std::string &guard);

private:
    void name_nodes();
    void walk(const Level *level, const std::string &path);
    std::string ref(const Node *n) const;
    std::string list(const Level *level) const;
    static std::string record_type(const Node &n);
    [[nodiscard]] std::string initialiser(const Node &n) const;
    [[nodiscard]] std::string head(const Node &n) const;
    [[nodiscard]] std::string action_of(const Node &n) const;
    void ops_table(std::ostringstream &o) const;
    [[nodiscard]] std::string form_row(cligrammar::Variant v) const;
    void forms(std::ostringstream &o) const;
    void records(std::ostringstream &o) const;
    void trees(std::ostringstream &o) const;
    // emit_typed.cpp
    void typed_support(std::ostringstream &o) const;
    void typed_wrappers(std::ostringstream &o) const;
    void typed_structs(std::ostringstream &o) const;
    void callbacks(std::ostringstream &o) const;

    const Grammar &g_;
    std::string prefix_;
    std::string source_;
    std::map<const Node *, std::string> names_;
    std::map<const Node *, std::string> paths_;
    std::map<const Node *, const Node *> alt_;
    std::vector<const Node *> order_;
};

// Reports (as errors) the grammar's C names the output could not hold: one
// that begins like the names it defines with this prefix, or one name for
// two kinds of callback; false when there was one.
bool check_names(const Grammar &g, const std::string &prefix,
                 cligrammar::Diagnostics *diag);

// A text with its P_ names given the grammar's prefix (P_X: PREFIX_X).
std::string prefixed(const std::string &text, const std::string &lower);
// A C string literal of a text.
std::string c_string(const std::string &text);
// A /* */ comment of a text: nothing of the text can end it or the line.
std::string c_comment(const std::string &text);
// The first line of both outputs.
std::string generated_from(const std::string &source);
// The word a node stands for in comments and paths.
std::string display(const Grammar &g, const Node &n);

}  // namespace cligen

#endif
