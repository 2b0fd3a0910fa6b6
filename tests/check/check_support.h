// Test support for the grammar checker: the findings of one check, kept.
#ifndef CLIPARSE_TESTS_CHECK_SUPPORT_H
#define CLIPARSE_TESTS_CHECK_SUPPORT_H

#include <string>
#include <vector>

#include "cliparse.h"

namespace check_test {

struct Finding {
    int severity;
    const parser_node_t *node;
    std::string message;
};

struct Findings {
    std::vector<Finding> all;
    int errors = 0;

    static void collect(int severity, const parser_node_t *node,
                        const char *message, void *arg) {
        static_cast<Findings *>(arg)->all.push_back({severity, node, message});
    }
    // Runs the checker on a grammar and keeps what it found.
    static Findings of(const parser_tree_t *tree, uint32_t ops_count) {
        Findings f;
        f.errors = parser_check_tree(tree, ops_count, collect, &f);
        return f;
    }
    // Every finding on its own line, for failure messages.
    std::string text() const {
        std::string s;
        for (const Finding &f : all)
            s += (f.severity == PARSER_CHECK_ERROR ? "Error: " : "Warning: ") +
                 f.message + "\n";
        return s;
    }
};

}  // namespace check_test

#endif  // CLIPARSE_TESTS_CHECK_SUPPORT_H
