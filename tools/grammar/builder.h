// Merges the commands of a read file into levels (builder.cpp, places.cpp).
#ifndef CLIPARSE_TOOLS_GRAMMAR_BUILDER_H
#define CLIPARSE_TOOLS_GRAMMAR_BUILDER_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "grammar.h"

namespace cligrammar {

// The command being inserted.
struct Context {
    int command = -1;
    int level = 0;  // the command's privilege (0 when none written)
    bool in_subtree = false;
    bool member = false;  // inside an option set's member: paths end there
    const Action *action = nullptr;  // null inside a named subtree's body
    Loc start;                       // where the command begins
    Loc end;
    int paths = 0;
    bool too_many = false;
    int subtree = -1;  // the named subtree being built, or -1

    // Whether the command has an action of its own to fill.
    [[nodiscard]] bool acts() const {
        return action != nullptr && action->present;
    }
};

using Items = std::vector<const Item *>;

class Builder {
public:
    Builder(Grammar *g, Diagnostics *diag) : g_(g), diag_(diag) {}
    void run();

private:
    Level *new_level(bool in_subtree);
    void insert(Level *level, const Items &items, size_t at, Context &cx);
    void end_path(Level *level, Context &cx);
    void option_set(Level *level, const Item &item, const Items &rest,
                    Context &cx);
    int member_subtree(const Seq &member, Context &cx);
    Level *member_nodes(Level *at, Level *loop, const Item &item,
                        const std::vector<int> &members, Context &cx);
    void repeat(Level *level, const Atom &atom, const Items &rest, Context &cx);
    void shared_loop(const Loc &at);
    void twice(const Loc &at, const std::string &what, const Loc &first);
    bool room(const Loc &at);

    // places.cpp: one atom as a node of a level.
    Node *place(Level *level, const Atom &atom, Context &cx);
    bool resolve(const Atom &atom, Node *key);
    Node *find(Level *level, const Node &key);
    void merge(Node *node, const Atom &atom, Context &cx);
    void capture(const Node *node, const Atom &atom, Context &cx);
    void inherit(int subtree, Context &cx);
    void record(const Node *node, Field field, Context &cx);
    void add_field(const std::string &function, const Field &field,
                   const Node *node);
    bool add_subtree_field(int subtree, const Node *node, const Field &field);
    void spread_subtree_fields();

    static Context command_context(const Command &c, int number);
    void build_subtrees();
    void build_modes();
    void resolve_ends(const std::vector<const Body *> &bodies);
    void settle_fields();
    void finish();
    void dynamic_nodes_last();
    void number_ids();
    // The names a sequence captures on every path through it, through the
    // subtrees it enters too.
    std::set<std::string> required_captures(const Seq &seq);
    std::set<std::string> subtree_captures(const std::string &name);

    Grammar *g_;
    Diagnostics *diag_;
    std::map<std::string, const Binding *> bindings_;
    std::map<std::string, int> subtree_index_;
    std::map<std::pair<const Item *, size_t>, int> member_cache_;
    // Captures of each named subtree, handed to the actions that use it.
    std::map<int, std::vector<std::pair<const Node *, Field>>> subtree_fields_;
    // The same fields again, to look one up at once.
    std::map<int, std::set<std::pair<const Node *, std::string>>>
        subtree_field_names_;
    // Which subtree's fields go to which subtree, and to which action (each
    // edge once, however many paths go through the subtree).
    std::set<std::pair<int, int>> subtree_edges_;
    std::set<std::pair<int, std::string>> action_edges_;
    // Places of the subtree fields already reported as unused.
    std::set<std::string> unused_;
    // Functions of the commands and the fields each command always gives.
    std::map<std::string, std::vector<std::set<std::string>>> required_;
    std::set<std::string> visiting_;  // subtrees whose captures are sought
    std::map<std::string, std::set<std::string>> subtree_required_;
    // The keywords of each level by their text, in the level's order.
    std::map<std::pair<const Level *, std::string>, std::vector<Node *>>
        keywords_;
    int serial_ = 0;
    bool full_ = false;  // the node budget is spent: nothing more is built
};

}  // namespace cligrammar

#endif
