#include "compiled_grammar.h"

#include <stdint.h>

#include "replay.h"
#include "replay_exact.h"
#include "replay_types.h"

namespace {

bool exact_trees = false;

}  // namespace

// The action of every command: its argument holds the mode it enters plus
// one (bits 0-3), the first id of its required option subtrees (bits 4-27)
// and their number (bits 28-30), as bench/convert_grammar.py writes them.
extern "C" void bench_command(parser_config_t *context,
                              parser_results_t *results, void *arg) {
    uintptr_t code = reinterpret_cast<uintptr_t>(arg);
    int32_t first = static_cast<int32_t>((code >> 4) & 0xFFFFFF);
    int32_t count = static_cast<int32_t>((code >> 28) & 7);
    for (int32_t i = 0; i < count; i++)
        if (!bench::entered_subtree(results, first + i)) {
            bench::Grammar::missing_required = 1;
            return;
        }
    if ((code & 15) != 0)
        context->tree = bench::compiled_tree(
            exact_trees, static_cast<bench::Mode>((code & 15) - 1));
}

namespace bench {

const parser_tree_t *compiled_tree(bool exact, Mode mode) {
    exact_trees = exact;
    return exact ? replay_exact_modes[mode].tree : replay_modes[mode].tree;
}

}  // namespace bench
