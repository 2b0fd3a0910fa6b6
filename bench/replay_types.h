// Client node types of the replay grammar and the replay's view of a
// grammar's operations table (replay_types.cpp).
#ifndef CLIPARSE_BENCH_REPLAY_TYPES_H
#define CLIPARSE_BENCH_REPLAY_TYPES_H

#include <stdint.h>

#include "cliparse.h"
#include "grammar_loader.h"

extern "C" {
// A contiguous netmask: the library's ipmask screening and conversion,
// refusing masks whose set bits have a gap.
parser_parse_fn bench_parse_contiguous_mask;
// Exactly four dotted octets (the -x replay's <ipv4>).
parser_parse_fn bench_parse_dotted_quad;
// Exactly "on" or "off" (the -x replay's <onoff>).
parser_parse_fn bench_parse_on_off;
}

namespace bench {

// True when the block holds the kind-7 entry of the subtree with this id.
bool entered_subtree(const parser_results_t *results, int32_t id);
// What a row of an operations table serves: keywords, or typed values.
bool is_keyword_row(const parser_node_ops_t &row);
bool is_argument_row(const parser_node_ops_t &row);

// The action of every command of the grammar convert_grammar.py writes:
// `code` holds the mode it enters plus one (bits 0-3), the first id of its
// required option subtrees (bits 4-27) and their number (bits 28-30).  A
// missing required option sets Grammar::missing_required; otherwise the
// context moves to the mode's tree among `trees`.
void run_converted_command(parser_config_t *context, parser_results_t *results,
                           uintptr_t code, const parser_tree_t *const *trees);

// How a replayed line ends, as the workload's LINES.expect names it.
enum Outcome {
    OUT_OK,
    OUT_UNKNOWN,
    OUT_AMBIGUOUS,
    OUT_INCOMPLETE,
    OUT_BADVALUE,
    OUT_BADINPUT,
    OUT_NONE,
    OUT_COUNT
};

extern const char *const kOutcomeNames[OUT_COUNT];
// The outcome of a name of LINES.expect; OUT_NONE for another text.
Outcome outcome_named(const char *name);
// The outcome of a parse that returned `status`, from where it stopped and
// Grammar::missing_required.
Outcome classify(const parser_config_t &ctx, int status);

}  // namespace bench

#endif
