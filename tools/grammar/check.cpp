// The tree checker run on the records the front end made, its findings
// reported at the source place of the node each one names.
#include "grammar.h"

namespace cligrammar {

namespace {

struct Finding {
    int severity;
    const parser_node_t *node;
    std::string message;
};

void collect(int severity, const parser_node_t *node, const char *message,
             void *arg) {
    static_cast<std::vector<Finding> *>(arg)->push_back(
        Finding{severity, node, message});
}

// The device library's checker: every finding of one tree.
int run_checker(const parser_tree_t *tree, uint32_t ops_count,
                std::vector<Finding> *out) {
    return parser_check_tree(tree, ops_count, collect, out);
}

// The checker's finding on a subtree node that leads back into its own
// subtree before any word.
const char kReentry[] = "This subtree can be entered again before a word";

// The subtrees that lead from `from` back to it through the subtree nodes
// at the head of their lists ("a -> b -> a"), found breadth first; empty
// when there is no such path.
std::string subtree_cycle(const Grammar &g, int from) {
    std::vector<int> prev(g.subtrees.size(), -1);
    std::vector<int> queue{from};
    for (size_t i = 0; i < queue.size(); i++) {
        const Level *root = g.subtrees[static_cast<size_t>(queue[i])].root;
        for (const Node *n : root->nodes) {
            if (n->kind != K_SUBTREE)
                continue;
            size_t to = static_cast<size_t>(n->subtree);
            if (prev[to] >= 0)
                continue;
            prev[to] = queue[i];
            if (n->subtree == from) {
                std::vector<int> path{from};
                for (int at = queue[i]; at != from;
                     at = prev[static_cast<size_t>(at)])
                    path.push_back(at);
                path.push_back(from);
                std::string out;
                for (size_t k = path.size(); k-- > 0;) {
                    const std::string &name =
                        g.subtrees[static_cast<size_t>(path[k])].name;
                    out += (name.empty() ? "{option}" : name) +
                           (k > 0 ? " -> " : "");
                }
                return out;
            }
            queue.push_back(n->subtree);
        }
    }
    return {};
}

// A finding's text, with the path of a subtree cycle where it names one.
std::string message_of(const Grammar &g, const Finding &f, const Node *n) {
    if (n == nullptr || n->kind != K_SUBTREE ||
        f.message.find(kReentry) == std::string::npos)
        return f.message;
    std::string path = subtree_cycle(g, n->subtree);
    return path.empty() ? f.message : f.message + " (" + path + ")";
}

}  // namespace

int check_grammar(const Grammar &g, Diagnostics *diag) {
    int errors = 0;
    for (const Mode &m : g.modes) {
        std::vector<Finding> findings;
        errors += run_checker(&m.tree, g.ops_count, &findings);
        for (const Finding &f : findings) {
            auto it = g.node_of.find(f.node);
            const Node *n = it != g.node_of.end() ? it->second : nullptr;
            diag->report(
                f.severity == PARSER_CHECK_ERROR ? SEV_ERROR : SEV_WARNING,
                n != nullptr ? n->loc : m.loc,
                message_of(g, f, n) + " [mode " + m.name + "]");
        }
    }
    return errors;
}

// A word a user sees in '?' help without a text beside it.  Ends of line
// (whose help is optional: "<cr>" says enough), subtree nodes (the words
// inside them are listed) and hidden keywords (never listed) need none.
void warn_missing_help(const Grammar &g, Diagnostics *diag) {
    for (const Node &n : g.nodes) {
        if (n.has_help || n.hidden || n.kind == K_END_OF_LINE ||
            n.kind == K_SUBTREE)
            continue;
        std::string what =
            n.kind == K_KEYWORD
                ? "'" + diag->shown(n.loc, n.text) + "'"
                : "this " + std::string(kind_name(n.kind)) + " node";
        diag->warning(n.loc, what +
                                 " has no help text (write it in quotes after "
                                 "the word)");
    }
}

}  // namespace cligrammar
