// Loads grammar text through libcliparse-grammar and collects its
// findings as "line:column: error: message" (the file name left out).
#ifndef CLIPARSE_TESTS_GRAMMAR_SUPPORT_H
#define CLIPARSE_TESTS_GRAMMAR_SUPPORT_H

#include <string.h>

#include <string>
#include <vector>

#include "cliparse_grammar.h"

namespace gtest_grammar {

struct Loaded {
    cliparse_grammar_t *grammar = nullptr;
    std::vector<std::string> findings;
    ~Loaded() { cliparse_grammar_free(grammar); }
    std::string all() const {
        std::string s;
        for (const std::string &f : findings)
            s += f + "\n";
        return s;
    }
};

inline void collect(int severity, const char *file, int line, int column,
                    const char *message, void *arg) {
    (void)file;
    static_cast<Loaded *>(arg)->findings.push_back(
        std::to_string(line) + ":" + std::to_string(column) + ": " +
        (severity == CLIPARSE_GRAMMAR_ERROR     ? "error"
         : severity == CLIPARSE_GRAMMAR_WARNING ? "warning"
                                                : "note") +
        ": " + message);
}

inline void load(Loaded *out, const std::string &text,
                 const cliparse_symbol_t *symbols = nullptr, size_t count = 0,
                 const char *path = "test.cli") {
    out->grammar = cliparse_grammar_load(path, text.data(), text.size(),
                                         symbols, count, collect, out);
}

}  // namespace gtest_grammar

#endif
