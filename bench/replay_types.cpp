// Client node types of the replay grammar, shared by the loaded grammar
// (grammar_loader.cpp) and the one compiled from replay.cli, and what the
// replay needs to know about a grammar's node types.
#include "replay_types.h"

#include <string.h>

extern "C" {

// Contiguous netmask: ones from the top, then zeros only.
static bool contiguous(uint32_t mask) {
    uint32_t inverse = ~mask;
    return (inverse & (inverse + 1)) == 0;
}

int bench_parse_contiguous_mask(const char *word, const parser_node_t *node,
                                parser_config_t *context,
                                parser_results_t *results, int *match) {
    // The gap test runs only when results are gathered. A word that does not convert falls
    // through, so the library's parser gives the verdict on it.
    if (results != nullptr) {
        uint32_t mask;
        if (ascii_to_ipmask(word, &mask) && !contiguous(mask)) {
            parser_error(context, "Non-contiguous IP mask.");
            *match = PARSER_MATCH_NONE;
            return 0;
        }
    }
    return parser_sub_parse_ipmask(word, node, context, results, match);
}

// Exactly four dotted octets of one to three digits each, nothing after.
static bool dotted_quad(const char *word) {
    int groups = 0;
    for (const char *p = word;; p++) {
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 4) {
            p++;
            digits++;
        }
        // No digits covers an empty word, "1..2.3" and a dot at the end as in "1.2.3.".
        if (digits == 0 || digits > 3)
            return false;
        groups++;
        if (*p == '\0')
            return groups == 4;
        if (*p != '.' || groups == 4)
            return false;
    }
}

int bench_parse_dotted_quad(const char *word, const parser_node_t *node,
                            parser_config_t *context, parser_results_t *results,
                            int *match) {
    // A word starting with '\r' bypasses the shape test and gets the library's answer.
    if (results != nullptr && word[0] != '\r' && !dotted_quad(word)) {
        parser_error(context, "Malformed IP address.");
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    return parser_sub_parse_ipaddress(word, node, context, results, match);
}

int bench_parse_on_off(const char *word, const parser_node_t *node,
                       parser_config_t *context, parser_results_t *results,
                       int *match) {
    // Applies with or without results, and sets no error message, unlike the two parsers above.
    // Abbreviations and other letter case are refused.
    if (strcmp(word, "on") != 0 && strcmp(word, "off") != 0) {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    return parser_sub_parse_boolean(word, node, context, results, match);
}

}  // extern "C"

namespace bench {

bool entered_subtree(const parser_results_t *results, int32_t id) {
    for (uint32_t i = 0; i < results->count && i < PARSER_MAX_RESULTS; i++) {
        const parser_result_t &e = results->entries[i];
        // The id is cast to 32 bits before widening, so a negative one is not sign-extended to 64
        // bits.
        if (e.kind == PARSER_VALUE_SUBTREE &&
            e.value.u64 == static_cast<uint32_t>(id))
            return true;
    }
    return false;
}

void run_converted_command(parser_config_t *context, parser_results_t *results,
                           uintptr_t code, const parser_tree_t *const *trees) {
    // For code 0x20000052 the count is 2, the first id 5 and the low bits 2: subtrees 5 and 6 must
    // have been entered, then the context moves to trees[1].
    int32_t first = static_cast<int32_t>((code >> 4) & 0xFFFFFF);
    int32_t count = static_cast<int32_t>((code >> 28) & 7);
    for (int32_t i = 0; i < count; i++)
        if (!entered_subtree(results, first + i)) {
            // Returning here leaves context->tree alone, so an incomplete command does not change
            // the mode.
            Grammar::missing_required = 1;
            return;
        }
    // Zero in the low bits means the command stays in its mode, which is why modes are stored plus
    // one.
    if ((code & 15) != 0)
        context->tree = trees[(code & 15) - 1];
}

bool is_keyword_row(const parser_node_ops_t &row) {
    return row.parse == parser_sub_parse_keyword;
}

bool is_argument_row(const parser_node_ops_t &row) {
    // A parser for a new kind of value has to be added here, or words refused by it are classified
    // as unknown instead of bad values.
    static parser_parse_fn *const kValues[] = {parser_sub_parse_string,
                                               parser_sub_parse_boolean,
                                               parser_sub_parse_unsigned_number,
                                               parser_sub_parse_signed_number,
                                               parser_sub_parse_ipaddress,
                                               parser_sub_parse_ethaddress,
                                               bench_parse_contiguous_mask,
                                               bench_parse_dotted_quad,
                                               bench_parse_on_off};
    for (parser_parse_fn *f : kValues)
        if (row.parse == f)
            return true;
    return false;
}

// Indexed by Outcome, so the order must follow the enum; "?" stands at OUT_NONE.
const char *const kOutcomeNames[OUT_COUNT] = {
    "ok", "unknown", "ambiguous", "incomplete", "badvalue", "badinput", "?"};

Outcome outcome_named(const char *name) {
    for (int i = 0; i < OUT_NONE; i++)
        if (strcmp(name, kOutcomeNames[i]) == 0)
            return static_cast<Outcome>(i);
    return OUT_NONE;
}

namespace {

// True when the node list takes a typed value and no keyword, so that a
// word refused there is a bad value rather than an unknown word.
bool expects_value(const parser_node_t *list, const parser_node_ops_t *ops) {
    // One keyword anywhere in the list settles the answer as false. Nodes that are neither keyword
    // nor value, such as an end of line, change nothing, and an empty list gives false.
    bool value = false;
    for (const parser_node_t *n = list; n != nullptr; n = n->alternative) {
        if (is_keyword_row(ops[n->type]))
            return false;
        value = value || is_argument_row(ops[n->type]);
    }
    return value;
}

}  // namespace

Outcome classify(const parser_config_t &ctx, int status) {
    switch (status) {
    case PARSER_SUCCESS:
        // The parser can succeed while the command's action found a required option missing; the
        // flag turns that into an incomplete line.
        return Grammar::missing_required ? OUT_INCOMPLETE : OUT_OK;
    case PARSER_AMBIGUOUS:
        return OUT_AMBIGUOUS;
    case PARSER_INCOMPLETE:
        return OUT_INCOMPLETE;
    case PARSER_RESULT_ERROR:
        return OUT_BADVALUE;
    case PARSER_SYNTAX_ERROR:
        // The node types in stop_level index the operations table, so ctx.tree must still be the
        // tree the line was parsed with.
        return expects_value(ctx.stop_level, ctx.tree->ops) ? OUT_BADVALUE
                                                            : OUT_UNKNOWN;
    default:
        return OUT_BADINPUT;
    }
}

}  // namespace bench
