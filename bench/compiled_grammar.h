// The replay grammar compiled from replay.cli (or replay_exact.cli for
// the -x replay) by cliparse-gen, and the action its commands run.
#ifndef CLIPARSE_BENCH_COMPILED_GRAMMAR_H
#define CLIPARSE_BENCH_COMPILED_GRAMMAR_H

#include "cliparse.h"
#include "grammar_loader.h"

namespace bench {

// The tree of a mode; `exact` selects the grammar with exact value types,
// and the variant asked for last serves the mode changes of the commands.
const parser_tree_t *compiled_tree(bool exact, Mode mode);

}  // namespace bench

#endif
