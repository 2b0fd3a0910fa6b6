// Help's internal interface: the walks behind completion and the listings.
// Used by the editor and reached by the tests; nothing here is exported.
#ifndef CLIPARSE_HELP_PRIVATE_H
#define CLIPARSE_HELP_PRIVATE_H

#include <stddef.h>

#include "cliparse.h"
#include "engine/engine_private.h"

// Adds the list's no-match, match and possible counts for the word;
// expansion_match becomes the first exact node while the match count is 0.
void count_list_expansions(const char *word, const parser_node_t *list,
                           parser_config_t *context, int *no_match, int *match,
                           int *possible, int depth = 0);
// Writes into buffer the common prefix of the texts of the list's exact
// candidates (subtrees included), at most size - 1 characters.
void maximal_expand_list(const char *word, const parser_node_t *list,
                         parser_config_t *context, char *buffer, size_t size,
                         int depth = 0);
// Raises *count for, and puts the help of, every node of the list that
// expands to the context's word exactly (or partially, with
// include_partial); writes a newline before the first node of the listing.
// At depth 0 the walk leaves the help table's chain complete.
void list_level_expansions(const char *word, int *count,
                           const parser_node_t *list, parser_config_t *context,
                           int include_partial, int depth = 0);

// parser_display_help_for_level with more lines from the caller: more (when
// not null) adds them once the level's lines are in, before they are shown.
using HelpMoreFn = void (*)(void *arg, parser_config_t *context);
void help_display_level(const parser_node_t *list, parser_config_t *context,
                        HelpMoreFn more, void *arg);

// The operations whose help lines a walk may batch (the help table's
// batch): the keyword node type's, which run no client code.  The keyword
// is the row of nearly every node of a wide level; before any other row's
// operation the batch is flushed, which costs little.
// (The KEYWORD row of the list of node types.)
#define HELP_BATCHED(name)                                           \
    inline parser_display_help_fn *const help_batched_display_help = \
        parser_sub_display_help_##name;                              \
    inline parser_expand_fn *const help_batched_expand =             \
        parser_sub_expand_##name;
#define HELP_BATCHED_ROW(name, tag, record, checked_as, role)  \
    CLIPARSE_NODE_ROLE(role, HELP_BATCHED, CLIPARSE_NODE_NONE, \
                       CLIPARSE_NODE_NONE, CLIPARSE_NODE_NONE) \
    (name)
CLIPARSE_NODE_TYPES(HELP_BATCHED_ROW)
#undef HELP_BATCHED_ROW
#undef HELP_BATCHED

#endif  // CLIPARSE_HELP_PRIVATE_H
