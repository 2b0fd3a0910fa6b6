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

}  // namespace

int check_grammar(const Grammar &g, Diagnostics *diag) {
    int errors = 0;
    for (const Mode &m : g.modes) {
        std::vector<Finding> findings;
        errors += run_checker(&m.tree, g.ops_count, &findings);
        for (const Finding &f : findings) {
            auto it = g.node_of.find(f.node);
            Loc at = it != g.node_of.end() ? it->second->loc : m.loc;
            diag->report(
                f.severity == PARSER_CHECK_ERROR ? SEV_ERROR : SEV_WARNING, at,
                f.message + " [mode " + m.name + "]");
        }
    }
    return errors;
}

}  // namespace cligrammar
