// The grammar language as read: source places, diagnostics and the syntax
// tree of a .cli file (statements, commands, items).  Shared by the reader
// (reader.cpp) and the tree builder (builder.cpp).
#ifndef CLIPARSE_TOOLS_GRAMMAR_AST_H
#define CLIPARSE_TOOLS_GRAMMAR_AST_H

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// (By its path from here: every user of this header finds it.)
#include "../../parser/nodes/node_types.def"

namespace cligrammar {

// A place in a source file; `file` points into the Diagnostics' file names.
struct Loc {
    const std::string *file = nullptr;
    int line = 0;
    int column = 0;
};

// A note tells what the tools did on the author's behalf; it fails nothing.
enum Severity { SEV_ERROR = 0, SEV_WARNING = 1, SEV_NOTE = 2 };

// Collects findings and hands each to a sink as it is made.
class Diagnostics {
public:
    using Sink =
        std::function<void(Severity, const Loc &, const std::string &)>;
    explicit Diagnostics(Sink sink) : sink_(std::move(sink)) {}
    void error(const Loc &at, const std::string &message) {
        report(SEV_ERROR, at, message);
    }
    void warning(const Loc &at, const std::string &message) {
        report(SEV_WARNING, at, message);
    }
    void note(const Loc &at, const std::string &message) {
        report(SEV_NOTE, at, message);
    }
    // "error", "warning" or "note", as a finding is printed.
    static const char *word(Severity severity);
    void report(Severity severity, const Loc &at, const std::string &message);
    [[nodiscard]] int errors() const { return errors_; }
    [[nodiscard]] int warnings() const { return warnings_; }
    const std::string *intern(const std::string &file_name);
    // "file:line:column" of a place.
    static std::string where(const Loc &at);
    // The file being compiled; every other one is an included file.
    void set_main(const std::string *file) { main_ = file; }
    // Source text written at `from` as a finding quotes it: control bytes
    // escaped, and from an included file (which may be any file, not a
    // grammar) at most kShownBytes of it.
    [[nodiscard]] std::string shown(const Loc &from,
                                    const std::string &text) const;
    static constexpr size_t kShownBytes = 32;

private:
    Sink sink_;
    const std::string *main_ = nullptr;
    int errors_ = 0;
    int warnings_ = 0;
    int notes_ = 0;
    std::deque<std::string> files_;
};

// The built-in node kinds (the list of node types) and the client kinds, in
// the order their rows are numbered in the operations table.
#define GRAMMAR_KIND(name, tag, record, checked_as, role) K_##tag,
enum Kind {
    CLIPARSE_NODE_TYPES(GRAMMAR_KIND)
        K_CLIENT,  // a `nodetype`; its record has the layout of its `like` kind
    K_COUNT
};
#undef GRAMMAR_KIND

// The language's own forms of a node type (forms.h).
enum Variant {
    V_NONE,
    V_DOTTED_MAC,
    V_CONTIGUOUS_MASK,
    V_STRICT_HOST,
    V_LINE,
    V_COUNT
};

// What a name after `$` stands for.
enum RefKind {
    REF_NONE,
    REF_SUBTREE,
    REF_DYNAMIC,
    REF_GENERATOR,
    REF_NODETYPE
};

// One written token: a keyword, a typed value or a `$name` reference,
// with its capture, help, level and attributes.
struct Atom {
    Kind kind = K_KEYWORD;
    Loc loc;
    std::string text;          // keyword text, boolean true text, $name
    std::string text2;         // boolean false text
    bool has_texts = false;    // boolean texts written out
    uint64_t lo = 0, hi = 0;   // range bounds (signed ones as two's complement)
    bool is_ref = false;       // `$name`; its kind is settled by the builder
    bool allow_names = false;  // HOST
    Variant variant = V_NONE;  // MAC<dotted>, ...
    bool hidden = false, exact_case = false, save = false;
    uint64_t value = 0;
    bool has_value = false;  // `%value=N` written
    bool valued = false;     // a keyword of a valued choice: its field is N
    int level = -1;          // explicit privilege, -1 when none
    bool has_help = false;
    std::string help;
    std::string capture;  // typed-argument field name, or empty
    bool repeat = false;  // `...`: one or more
    bool once = false;    // `%once` on a subtree reference
    int32_t id = -1;      // `%id=N` on a generator reference
};

struct Item;
using Seq = std::vector<Item>;

enum ItemKind { I_ATOM, I_GROUP, I_OPTIONAL, I_OPTION_SET };

struct Item {
    ItemKind kind = I_ATOM;
    Loc loc;
    Atom atom;              // I_ATOM
    std::vector<Seq> alts;  // the others: alternatives, members
};

enum ArgKind { ARG_NONE, ARG_INT, ARG_STRING };

struct Action {
    bool present = false;
    Loc loc;
    std::string function;
    ArgKind arg = ARG_NONE;
    int64_t number = 0;
    std::string text;
    bool has_help = false;
    std::string help;  // help of the end-of-line node
};

struct Command {
    Loc loc;
    int level = -1;  // `@N` before the command
    Seq seq;
    Action action;
    Loc end;  // where the words end (for a path end inside a subtree)
};

struct Body {
    std::string name;
    Loc loc;
    std::vector<Command> commands;
    bool has_prompt = false;
    std::string prompt;  // modes
    std::string end;     // modes: the mode `end` returns to, or empty
    Loc end_loc;
    int32_t id = -1;  // subtrees: `%id=N`
};

// `dynamic`, `generator` and `nodetype` declarations.
struct Binding {
    RefKind kind = REF_NONE;
    std::string name;
    Loc loc;
    std::string function;   // dynamic: ops record; generator: function
    bool has_like = false;  // nodetype: layout and default operations
    Atom like;
    std::string slots[5];  // nodetype: parse, expand, help, debug, cleanup
};

struct File {
    const std::string *name = nullptr;  // the file that was compiled
    std::vector<Body> modes;
    std::vector<Body> subtrees;
    std::vector<Binding> bindings;
};

class Sources;

// Reads a file (from `text` when it is not null) and the files it includes
// into `out`, the files from `sources` (sources.h); false on any error.
bool read_grammar(const std::string &path, const std::string *text,
                  Sources *sources, Diagnostics *diag, File *out);

}  // namespace cligrammar

#endif
