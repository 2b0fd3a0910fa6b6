// The parse engine's face to the other folders: the search's entry, the
// descents' states and the results clean-up, the operations-table
// accessors, the one list walk, the holds on generated subtrees and what
// the node types describe of themselves.  Used by the node types, help and
// the editor; nothing here is exported.  The search's own internals are
// in search_private.h.
#ifndef CLIPARSE_ENGINE_PRIVATE_H
#define CLIPARSE_ENGINE_PRIVATE_H

#include <atomic>

#include "base/base_private.h"
#include "cliparse.h"
#include "nodes/node_types.def"

// parser_convert_to_words reading every line a character at a time, as it
// does lines in the alternate syntax or with quotes or escapes (the plain
// lines it splits otherwise must come out the same).
int engine_convert_to_words_by_character(const char *line,
                                         parser_config_t *context);

// The quoting rule of a command line, the tokenizer's; the editor's quote
// flag and the pager's scan for "|" follow it too, so that they see the
// quotes the tokenizer will.  A double quote opens or closes quoted text;
// a backslash escapes a double quote or a backslash right after it, inside
// quotes and out, the pair standing for that character (the tokenizer
// refuses a backslash before anything else).
constexpr char engine_quote = '"';
constexpr char engine_escape = '\\';
constexpr bool engine_escapes(char c) {
    return c == engine_quote || c == engine_escape;
}
// One step of the rule at p (p[1] readable): how many characters it reads
// as one, 2 for an escape pair, else 1; a double quote flips *quoted.
inline int engine_quote_step(const char *p, bool *quoted) {
    if (p[0] == engine_escape && engine_escapes(p[1]))
        return 2;
    if (p[0] == engine_quote)
        *quoted = !*quoted;
    return 1;
}

// Adds to *count the matches of word in list (an exact match sets it to 1
// and ends the walk), leaves the chosen node in best_match and keeps the
// single-match subtree descents on the state stack.
void find_best_match(const char *word, const parser_node_t *list,
                     parser_config_t *context, int *count);
// Pops the latest saved state and returns its subtree node; with drop the
// descent is undone (its results block released, its entry removed).
const parser_node_t *restore_state(parser_config_t *context, int drop);
// A match-only parse of every word but the last (the terminator word not
// counted), which it stops at without matching it: stop_level, word and
// stop_index are then those a parse up to and including it leaves, for
// one walk of its level.  Fails as parser_parse_words does at an earlier
// word; otherwise succeeds.
int engine_parse_before_last_word(parser_config_t *context);
// Runs the cleanup operation of every entry's node, in entry order.
void clean_up_results(parser_results_t *results, parser_config_t *context);
// (The clean-up that the node types whose results own nothing share is
// nodes_node_types.cleanup_nothing: clean_up_results does not call it.)
// 1 when the context's breadcrumb record holds the pair, else 0.
int check_breadcrumb(parser_config_t *context, int type, int id);
// Calls the node's display_help unless the node is above the context's
// level.  When that is `batched` (the keyword node type's, which the help
// layer names; it only hands its lines to the help table) the lines may
// wait in the help table's batch: the caller flushes it before client code
// runs.  Before any other display_help the batch is flushed.
void display_node_help(const parser_node_t *node, parser_config_t *context,
                       parser_display_help_fn *batched = nullptr);
// Help lines of every node of one list, dyn_subtree nodes replaced by their
// generated headers and subtrees listed in place; `depth` counts the
// subtree levels already entered.  The lines of `batched` nodes wait as
// above; at depth 0 the walk flushes the batch before it returns.
void list_level_help(const parser_node_t *list, parser_config_t *context,
                     int depth = 0, parser_display_help_fn *batched = nullptr);
// The help of a subtree node's (or a generated header's) subtree, unless
// the line refuses it, listed one level below `depth`.
void engine_subtree_help(const parser_node_t *node, parser_config_t *context,
                         int depth, parser_display_help_fn *batched = nullptr);

// Whether the results block has no room for another entry; the parse then
// fails with status 5 and says so.
inline bool engine_block_full(parser_config_t *context,
                              const parser_results_t *block) {
    if (block->count < PARSER_MAX_RESULTS)
        return false;
    context->error_text = "Results memory is full.";
    context->status = PARSER_RESULT_ERROR;
    return true;
}

// The operations-table row of a node under the context's grammar.
inline const parser_node_ops_t &engine_ops(const parser_config_t *context,
                                           const parser_node_t *node) {
    return context->tree->ops[node->type];
}

// The subtree record of a subtree node or of a generated header (both
// records begin with the same three fields).
inline const parser_subtree_t *engine_subtree(const parser_node_t *node) {
    return reinterpret_cast<const parser_subtree_node_t *>(node)->subtree;
}

// The list a subtree node (or a generated header) stands for, or null.
inline const parser_node_t *engine_subtree_root(const parser_node_t *node) {
    const parser_subtree_t *sub = engine_subtree(node);
    return sub != nullptr ? sub->root : nullptr;
}

// Generated headers that the running parse or a walk still refers to are
// held: a held header survives the regeneration of its dyn_id.  Holds
// nest; each hold is ended by an unhold or, for a parse, by the end of the
// parse.  A header that is no longer held and has been superseded by a newer
// generation of its dyn_id is released by the unhold.
void engine_dyn_subtree_hold(parser_config_t *context,
                             const parser_node_t *header);
void engine_dyn_subtree_unhold(parser_config_t *context,
                               const parser_node_t *header);
// Nothing recorded: a grammar without dyn_subtree nodes pays nothing for
// their tracking.  A damaged header still meets the list's own check.
inline bool engine_dyn_subtree_nothing_recorded(
    const parser_config_t *context) {
    return context->dyn_subtrees.magic == MAGIC_LIST &&
           context->dyn_subtrees.head == nullptr;
}
// Ends every hold (the parse refers to no header any more).
void engine_dyn_subtree_release_holds(parser_config_t *context);
// Releases one recorded header, held or not; an unknown one is ignored.
void engine_dyn_subtree_release_header(parser_config_t *context,
                                       const parser_node_t *header);

// The keyword node type as the node types describe it to the search and the
// index: its probe (the row of a keyword), its text, whether it ignores
// case, and the first node of a list, from `node` on along `alternative`,
// that a quiet search must visit: keywords the word is no prefix of, and
// keywords above `level`, would answer nothing and are passed over.  For a
// keyword it stops at, *match is the probe's answer (exact or partial);
// otherwise 0, and the node is probed.
struct EngineKeywordKind {
    parser_parse_fn *parse;
    const char *(*text)(const parser_node_t *node);
    int (*ignores_case)(const parser_node_t *node);
    const parser_node_t *(*first_to_probe)(const char *word,
                                           const parser_node_t *node,
                                           const parser_node_ops_t *ops,
                                           int32_t level, int *match);
    // The same for a quiet expansion walk: keywords of the keyword's expand
    // row that expand the word to nothing (the word is no prefix of them,
    // they are hidden, or above `level`) are passed over, and *refused is
    // raised for each of those at or below `level`.  For a keyword it
    // stops at, *match is PARSER_MATCH_EXACT (its text is the expansion);
    // otherwise 0, and the node is asked.
    const parser_node_t *(*first_to_expand)(const char *word,
                                            const parser_node_t *node,
                                            const parser_node_ops_t *ops,
                                            int32_t level, int *refused,
                                            int *match);
};
// A node type whose probe answers exact or none, silently, as its results
// call stores an entry or explains its refusal (the number types): `judge`
// answers 0 where the probe answers exact, and then writes the kind and
// value of the entry the results call would store; otherwise the type's
// reason for refusing.
struct EngineValueKind {
    parser_parse_fn *parse;
    int (*judge)(const char *word, const parser_node_t *node,
                 parser_result_t *entry);
};
// The NUMBER rows of the list of node types.
// NOLINTNEXTLINE(bugprone-macro-parentheses): one term of the sum below
#define ENGINE_PLUS_ONE(name) +1
#define ENGINE_COUNT_NUMBER(name, tag, record, checked_as, role)  \
    CLIPARSE_NODE_ROLE(role, CLIPARSE_NODE_NONE, ENGINE_PLUS_ONE, \
                       CLIPARSE_NODE_NONE, CLIPARSE_NODE_NONE)    \
    (name)
constexpr int engine_value_kind_count =
    0 CLIPARSE_NODE_TYPES(ENGINE_COUNT_NUMBER);
#undef ENGINE_COUNT_NUMBER
#undef ENGINE_PLUS_ONE

// What the engine knows of the built-in node types, made from their list
// (nodes/node_types.def) by the node layer: the one seam through which the
// engine reads node-layer knowledge, a constant the link resolves (no code
// runs at load time or first use, and no search waits for it).  The
// engine only compares a row's operations with these; it calls them only
// as a row's.
struct EngineNodeDescription {
    const EngineKeywordKind *keyword;
    EngineValueKind values[engine_value_kind_count];
    // Shared by the types whose results own nothing (nodes/cleanup.cpp).
    parser_cleanup_fn *cleanup_nothing;
};
extern const EngineNodeDescription nodes_node_types;

// Declares the grammar unchanging (on) or withdraws it (off, which drops
// every thread's indexes); -1 when no room is left or tree is null.
int engine_index_tree(const parser_tree_t *tree, int on);
// Every walk into subtrees (search excepted: its stack bounds it) visits at
// most engine_expansion_depth_limit nested lists, the one it starts from
// included, so a grammar whose subtrees contain themselves still ends.
constexpr int engine_expansion_depth_limit = 32;

// The one walk of a node list: calls visit(node) for every node, following
// `alternative` from the first, with dyn_subtree nodes replaced by their
// generated headers (a node whose generator fails is skipped); visit
// returns false to end the walk.  A generated header is held during its
// visit, so it outlives any regeneration inside its subtree.  The next node
// is taken before the visit, whose unhold may release the header.  The
// visitor applies the privilege rule itself (its traces differ).  A walk
// that knows some nodes need no visit passes `skip`, which returns the
// first node from the one given on that needs one (or null).
struct EngineSkipNone {
    const parser_node_t *operator()(const parser_node_t *node) const {
        return node;
    }
};
template <typename Visit, typename Skip = EngineSkipNone>
void engine_walk_list(const parser_node_t *list, parser_config_t *context,
                      Visit visit, Skip skip = Skip()) {
    const parser_node_t *node = list;
    while (node != nullptr && (node = skip(node)) != nullptr) {
        const parser_node_t *next = node->alternative;
        if (node->type != PARSER_NODE_DYN_SUBTREE) {
            if (!visit(node))
                return;
        } else if (const parser_node_t *header =
                       parser_get_dynamic_subtree(node, context)) {
            next = header->alternative;
            engine_dyn_subtree_hold(context, header);
            bool go_on = visit(header);
            engine_dyn_subtree_unhold(context, header);
            if (!go_on)
                return;
        }
        node = next;
    }
}

#endif  // CLIPARSE_ENGINE_PRIVATE_H
