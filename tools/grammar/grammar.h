// The front end of the grammar language: a .cli file read, merged into one
// tree of levels per mode, and made into real parser_node_t records.  The
// compiler (tools/cliparse-gen) writes those records out as C; the run-time
// loader (loader.cpp) hands them to the client.
#ifndef CLIPARSE_TOOLS_GRAMMAR_GRAMMAR_H
#define CLIPARSE_TOOLS_GRAMMAR_GRAMMAR_H

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ast.h"
#include "cliparse.h"

namespace cligrammar {

struct Level;

// One node record of the grammar and what it was made from.
struct Node {
    Kind kind = K_KEYWORD;
    Kind layout = K_KEYWORD;  // record layout: kind, or a client type's `like`
    Loc loc;
    std::string text, text2;
    uint64_t lo = 0, hi = 0;
    uint64_t value = 0;
    int level = 0;
    int explicit_level = -1;
    std::string help;
    int subtree = -1;          // K_SUBTREE: index into Grammar::subtrees
    int32_t dyn_id = -1;       // K_DYN_SUBTREE
    Variant variant = V_NONE;  // one of the language's own forms
    const Binding *binding = nullptr;  // dynamic, generator, client type
    Action action;                     // K_END_OF_LINE
    int command = -1;  // K_END_OF_LINE: the command that ends here
    int serial = 0;    // creation order, for names in the output
    Loc command_loc;   // K_END_OF_LINE: where that command begins
    Level *next = nullptr;
    parser_node_t *record = nullptr;
    // The flags last, packed together.
    bool has_texts = false;
    bool allow_names = false;
    bool hidden = false, exact_case = false, save = false;
    bool has_help = false;
    bool loop_check = false;
    bool explicit_id = false;  // K_DYN_SUBTREE
};

// A node list: the nodes one word is matched against, in order.
struct Level {
    std::vector<Node *> nodes;
    bool in_subtree = false;
    bool ends = false;  // a path inside a subtree ends here (next is null)
    Loc end_loc;
    // The list a repetition or an option set loops back to: only paths
    // taking the same loop may go on from it.
    bool repeats = false;
    std::vector<int> set_members;  // an option set's subtrees, sorted
    [[nodiscard]] bool loops() const { return repeats || !set_members.empty(); }
};

struct Subtree {
    std::string name;  // empty for the members of an option set
    Loc loc;
    int32_t id = -1;
    bool explicit_id = false;
    Level *root = nullptr;
    parser_subtree_t *record = nullptr;
    int uses = 0;
};

struct Mode {
    std::string name;
    Loc loc;
    bool has_prompt = false;
    std::string prompt;
    int end = -1;  // the mode `end` returns to (index), or -1: the base mode
    Level *root = nullptr;
    parser_tree_t tree{};
};

// How a captured word's value lands in a typed argument field.
enum Form {
    F_U64,
    F_S64,
    F_UPTR,
    F_U32,
    F_MAC,
    F_STR,
    F_BOOL,
    F_PRESENT,
    F_GEN,
    F_VALUE,
    F_LINE
};

struct Field {
    std::string name;
    Form form = F_U64;
    bool optional = false;
    Loc loc;
};

struct Capture {
    const Node *node = nullptr;
    size_t field = 0;  // index into the action's fields
};

// An action function that receives typed arguments.
struct TypedAction {
    std::string function;
    std::vector<Field> fields;
    std::vector<Capture> captures;
};

// Callbacks of the client, looked up by name while the records are made.
// The compiler answers with stand-ins; the loader with the client's table.
class Symbols {
public:
    virtual ~Symbols() = default;
    virtual bool action(const std::string &name,
                        parser_action_t *out) const = 0;
    virtual bool dynamic(const std::string &name,
                         const parser_dynamic_ops_t **out) const = 0;
    virtual bool generator(const std::string &name,
                           parser_generate_t *out) const = 0;
    // Sets one slot (0 parse .. 4 cleanup) of a row.
    virtual bool operation(const std::string &name, int slot,
                           parser_node_ops_t *row) const = 0;
};

// Sets one slot (0 parse .. 4 cleanup) of `row` to that slot of `from`;
// false when that is null.
bool set_operation(const parser_node_ops_t &from, int slot,
                   parser_node_ops_t *row);

class Arena;

// What one grammar may make: the compiler's bounds, far beyond any command
// language (a large router's has some ten thousand nodes), and small
// enough that the memory a grammar takes stays bounded (about 1,400 bytes a
// node to compile; docs/grammar.md, section 8).  The compiler's --max-nodes
// sets `nodes` up to kMaxNodes; the loader, which may be handed a grammar
// from outside, keeps a tenth of the default; the grammar fuzz target sets
// smaller ones on most inputs.
struct Limits {
    static constexpr size_t kMaxNodes = 100000000;
    size_t nodes = 1000000;
    int paths = 4096;  // per command
};

struct Grammar {
    Grammar();
    ~Grammar();
    File file;
    std::deque<Node> nodes;
    std::deque<Level> levels;
    std::vector<Subtree> subtrees;
    std::vector<Mode> modes;
    std::vector<TypedAction> typed;
    // Row of the operations table of each kind and of each client type.
    uint32_t type_of[K_COUNT] = {};
    std::map<const Binding *, uint32_t> client_type;
    uint32_t form_type[V_COUNT] = {};
    uint32_t ops_count = 0;
    std::vector<parser_node_ops_t> ops;
    std::unique_ptr<Arena> arena;
    std::map<const parser_node_t *, const Node *> node_of;
    Limits limits;

    [[nodiscard]] const TypedAction *typed_action(
        const std::string &function) const;
    [[nodiscard]] const Mode *mode(const std::string &name) const;
};

// Reads, merges and checks; false when any error was reported.  With
// `symbols` null no records are made.
bool build_grammar(const std::string &path, const std::string *text,
                   Sources *sources, Diagnostics *diag, Grammar *g);
// Numbers the node types, makes the records and the operations table.
bool make_records(Grammar *g, const Symbols &symbols, Diagnostics *diag);
// Runs the tree checker on every mode and reports its findings at the
// places of the nodes they name.
int check_grammar(const Grammar &g, Diagnostics *diag);
// Warns of every word listed in help that has no help text.
void warn_missing_help(const Grammar &g, Diagnostics *diag);

const char *kind_name(Kind kind);
// The row of the operations table a node's record names.
uint32_t type_number(const Grammar &g, const Node &n);
// The library's row of the operations table for a built-in kind.
const parser_node_ops_t &builtin_ops(Kind kind);

}  // namespace cligrammar

#endif
