// libcliparse-grammar: the front end behind the C interface of
// cliparse_grammar.h, with the client's named callbacks.
#include <stdio.h>
#include <string.h>

#include <exception>
#include <string>

#include "cliparse_grammar.h"
#include "grammar.h"
#include "sources.h"
#include "stand_ins.h"

using cligrammar::build_grammar;
using cligrammar::check_grammar;
using cligrammar::Diagnostics;
using cligrammar::FileSources;
using cligrammar::Grammar;
using cligrammar::library_action;
using cligrammar::library_operation;
using cligrammar::Loc;
using cligrammar::make_records;
using cligrammar::Mode;
using cligrammar::set_operation;
using cligrammar::SEV_ERROR;
using cligrammar::SEV_WARNING;
using cligrammar::Severity;
using cligrammar::Symbols;

// The handle given to C callers. It owns the whole grammar, and the trees, prompts and names
// returned by the functions below point into it.
struct cliparse_grammar {
    Grammar grammar;
};

namespace {

// The loader's bound on nodes: a grammar from outside takes at most about
// 85 MB (some 850 bytes a node) to load.
const size_t kLoaderNodes = 100000;

// Answers make_records' questions about names from the client's array. The array is borrowed, not
// copied, and the object lives only for that one call in load().
class TableSymbols : public Symbols {
public:
    TableSymbols(const cliparse_symbol_t *table, size_t count)
        : table_(table), count_(count) {}
    // A linear search in which the first entry of a name wins and entries without a name are
    // skipped. With a count of 0 the table is not touched, so it may be null.
    [[nodiscard]] const cliparse_symbol_t *find(const std::string &name) const {
        for (size_t i = 0; i < count_; i++)
            if (table_[i].name != nullptr && name == table_[i].name)
                return &table_[i];
        return nullptr;
    }
    // The client's table first; the library's own callbacks (its session
    // actions, its node types' operations) by name otherwise, as the
    // compiler knows them.
    bool action(const std::string &name, parser_action_t *out) const override {
        const cliparse_symbol_t *s = find(name);
        // The assignment is also the test: an entry whose action is null answers false and does
        // not fall back to library_action. A name in the client's table thus hides the library's
        // callback of that name even when the entry holds no action.
        return s != nullptr ? (*out = s->action) != nullptr
                            : library_action(name, out);
    }
    bool dynamic(const std::string &name,
                 const parser_dynamic_ops_t **out) const override {
        const cliparse_symbol_t *s = find(name);
        // There is no library fallback here or in generator(): a name missing from the table is
        // simply not found, and out is left as it was.
        return s != nullptr && (*out = s->dynamic) != nullptr;
    }
    bool generator(const std::string &name,
                   parser_generate_t *out) const override {
        const cliparse_symbol_t *s = find(name);
        return s != nullptr && (*out = s->generate) != nullptr;
    }
    bool operation(const std::string &name, int slot,
                   parser_node_ops_t *row) const override {
        const cliparse_symbol_t *s = find(name);
        // As with actions, an entry of that name decides alone: when set_operation returns false
        // for the slot, the library is not asked.
        return s != nullptr ? set_operation(s->operations, slot, row)
                            : library_operation(name, slot, row);
    }

private:
    const cliparse_symbol_t *table_;
    size_t count_;
};

// The folder of the main file: the one its includes are confined to when
// the client names none.
std::string folder_of(const char *path) {
    std::string p = path != nullptr ? path : "";
    size_t slash = p.rfind('/');
    // "a/b/main.cli" gives "a/b", and "main.cli" or a null path gives ".". "/main.cli" needs its
    // own case, since cutting at slash 0 would leave an empty string.
    return slash == std::string::npos ? "."
           : slash == 0               ? "/"
                                      : p.substr(0, slash);
}

// Builds the grammar, fills its records and checks it, in that order, and hands it over only if no
// error was reported on the way. Warnings and notes reach the callback but do not stop the load.
cliparse_grammar_t *load(const char *path, const char *text, size_t length,
                         const cliparse_symbol_t *symbols, size_t symbol_count,
                         cliparse_grammar_report_fn *report, void *arg,
                         FileSources *sources) {
    Diagnostics diag([report, arg](Severity s, const Loc &at,
                                   const std::string &message) {
        const char *file = at.file != nullptr ? at.file->c_str() : "<input>";
        int severity = s == SEV_ERROR     ? CLIPARSE_GRAMMAR_ERROR
                       : s == SEV_WARNING ? CLIPARSE_GRAMMAR_WARNING
                                          : CLIPARSE_GRAMMAR_NOTE;
        // The strings passed on belong to this report, so a callback that wants to keep them must
        // copy them.
        if (report != nullptr)
            report(severity, file, at.line, at.column, message.c_str(), arg);
        else
            fprintf(stderr, "%s: %s: %s\n", Diagnostics::where(at).c_str(),
                    Diagnostics::word(s), message.c_str());
    });
    // Held by a unique_ptr so that an early return or an exception frees the half-built grammar;
    // release() gives it to the caller on success.
    std::unique_ptr<cliparse_grammar_t> g(new cliparse_grammar_t);
    // Set before build_grammar runs, so that the bound already holds while nodes are being made.
    g->grammar.limits.nodes = kLoaderNodes;
    std::string name = path != nullptr ? path : "<input>";
    std::string own;
    // Copied by length rather than up to a terminator, so a NUL byte inside the text is kept and
    // the lexer can report it.
    if (text != nullptr)
        own.assign(text, length);
    // The || keeps the order: records are made only for a grammar that was built, and a failure of
    // either step skips check_grammar.
    if (!build_grammar(name, text != nullptr ? &own : nullptr, sources, &diag,
                       &g->grammar) ||
        !make_records(&g->grammar, TableSymbols(symbols, symbol_count), &diag))
        return nullptr;
    check_grammar(g->grammar, &diag);
    // Nothing is taken from check_grammar's return, so the error count is what decides. It also
    // covers errors from earlier steps that still returned true.
    return diag.errors() == 0 ? g.release() : nullptr;
}

// Every failure, memory running short included, is the loader's error:
// no exception leaves it.  CONFINED with no folder: the main file's.
cliparse_grammar_t *guarded(const char *path, const char *text, size_t length,
                            const cliparse_symbol_t *symbols,
                            size_t symbol_count,
                            cliparse_grammar_report_fn *report, void *arg,
                            FileSources::Includes includes,
                            const char *folder) {
    try {
        // Built inside the try because folder_of and the strings here allocate and may throw as
        // well.
        FileSources sources(includes,
                            folder != nullptr ? folder : folder_of(path));
        return load(path, text, length, symbols, symbol_count, report, arg,
                    &sources);
    } catch (const std::exception &) {
        const char *file = path != nullptr ? path : "<input>";
        // A plain array and the caller's own path are used, so the report itself builds no string
        // while memory is short. Line and column are 0 because no place is known.
        const char kShort[] = "memory ran short while the grammar was read";
        if (report != nullptr)
            report(CLIPARSE_GRAMMAR_ERROR, file, 0, 0, kShort, arg);
        else
            fprintf(stderr, "%s:0:0: error: %s\n", file, kShort);
        return nullptr;
    }
}

}  // namespace

extern "C" {

cliparse_grammar_t *cliparse_grammar_load(const char *path, const char *text,
                                          size_t length,
                                          const cliparse_symbol_t *symbols,
                                          size_t symbol_count,
                                          cliparse_grammar_report_fn *report,
                                          void *arg) {
    // A null folder makes guarded() use the folder of path, which is "." when path is null.
    return guarded(path, text, length, symbols, symbol_count, report, arg,
                   FileSources::CONFINED, nullptr);
}

cliparse_grammar_t *cliparse_grammar_load_confined(
    const char *path, const char *text, size_t length,
    const cliparse_symbol_t *symbols, size_t symbol_count,
    cliparse_grammar_report_fn *report, void *arg, const char *include_folder) {
    // Here a null folder selects FileSources::OFF, unlike the null that cliparse_grammar_load
    // passes with CONFINED.
    return guarded(
        path, text, length, symbols, symbol_count, report, arg,
        include_folder != nullptr ? FileSources::CONFINED : FileSources::OFF,
        include_folder);
}

// Null for a null argument or an unknown mode. The tree is part of the grammar and must not be
// used after cliparse_grammar_free.
const parser_tree_t *cliparse_grammar_tree(const cliparse_grammar_t *grammar,
                                           const char *mode) {
    const Mode *m = grammar != nullptr && mode != nullptr
                        ? grammar->grammar.mode(mode)
                        : nullptr;
    return m != nullptr ? &m->tree : nullptr;
}

const char *cliparse_grammar_prompt(const cliparse_grammar_t *grammar,
                                    const char *mode) {
    const Mode *m = grammar != nullptr && mode != nullptr
                        ? grammar->grammar.mode(mode)
                        : nullptr;
    // Null means that the mode has no prompt set, which has_prompt records apart from the prompt's
    // text.
    return m != nullptr && m->has_prompt ? m->prompt.c_str() : nullptr;
}

const char *cliparse_grammar_end_mode(const cliparse_grammar_t *grammar,
                                      const char *mode) {
    const Mode *m = grammar != nullptr && mode != nullptr
                        ? grammar->grammar.mode(mode)
                        : nullptr;
    // end is an index into modes, and a negative one means there is no such mode. It is used
    // without an upper bound check, so code that sets it must keep it below modes.size().
    return m != nullptr && m->end >= 0
               ? grammar->grammar.modes[static_cast<size_t>(m->end)]
                     .name.c_str()
               : nullptr;
}

size_t cliparse_grammar_mode_count(const cliparse_grammar_t *grammar) {
    return grammar != nullptr ? grammar->grammar.modes.size() : 0;
}

const char *cliparse_grammar_mode_name(const cliparse_grammar_t *grammar,
                                       size_t index) {
    // Valid indexes run from 0 to the mode count less one; a null grammar counts 0 modes, so a
    // loop over the count makes no call.
    if (grammar == nullptr || index >= grammar->grammar.modes.size())
        return nullptr;
    return grammar->grammar.modes[index].name.c_str();
}

// Pairs with the new in load(), so a handle must be released here and not with free(). Null is
// allowed, as delete ignores it.
void cliparse_grammar_free(cliparse_grammar_t *grammar) { delete grammar; }

}  // extern "C"
