#include "compiled_grammar.h"

#include <stdint.h>

#include "replay.h"
#include "replay_exact.h"
#include "replay_types.h"

namespace {

// The mode trees of both compiled variants; the one asked for last serves
// the mode changes.
const parser_tree_t *trees[2][bench::MODE_COUNT];
int variant = 0;

}  // namespace

extern "C" void bench_command(parser_config_t *context,
                              parser_results_t *results, void *arg) {
    bench::run_converted_command(
        context, results, reinterpret_cast<uintptr_t>(arg), trees[variant]);
}

namespace bench {

const parser_tree_t *compiled_tree(bool exact, Mode mode) {
    for (int m = 0; m < MODE_COUNT; m++) {
        trees[0][m] = replay_modes[m].tree;
        trees[1][m] = replay_exact_modes[m].tree;
    }
    variant = exact ? 1 : 0;
    return trees[variant][mode];
}

}  // namespace bench
