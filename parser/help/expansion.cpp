// Expansion counting and maximal expansion: the candidates for a word in a
// list, subtrees included, and their common prefix.
// May call: the engine's list walk, node operations through the operations
// table, and the output services.

#include <string.h>

#include "cliparse.h"
#include "help/help_private.h"

namespace {

const char *expansion_node_expand(const char *word, const parser_node_t *node,
                                  parser_config_t *context, int *match) {
    *match = PARSER_MATCH_NONE;
    return engine_ops(context, node).expand(word, node, context, match);
}

// A subtree whose list would lie at the depth limit is not entered: it
// answers as a subtree that refuses the word.
void expansion_bound_depth(int depth, int *match) {
    if (*match == PARSER_MATCH_SUBTREE &&
        depth + 1 >= parser_expansion_depth_limit)
        *match = PARSER_MATCH_NONE;
}

void expansion_node_debug(const parser_node_t *node,
                          const parser_config_t *context) {
    if (parser_trace(5))
        engine_ops(context, node).display_debug(node);
}

// The list a subtree node (or a generated header) stands for, or null.
const parser_node_t *expansion_subtree_root(const parser_node_t *node) {
    const parser_subtree_t *sub = engine_subtree(node);
    return sub != nullptr ? sub->root : nullptr;
}

// The node a walk treats in place of `node`: a dyn_subtree node's generated
// header, or null when nothing is generated.
const parser_node_t *expansion_walk_node(const parser_node_t *node,
                                         parser_config_t *context) {
    if (node->type == PARSER_NODE_DYN_SUBTREE)
        return parser_get_dynamic_subtree(node, context);
    return node;
}

// Calls visit(node) for every node of the list that the context may see,
// in alternative order, with dyn_subtree nodes replaced by their generated
// headers; `label` starts each node's trace.  The next node is taken before
// the visit, which may generate the same subtree again and so release the
// header being visited.
template <typename Visit>
void expansion_walk(const parser_node_t *list, parser_config_t *context,
                    const char *label, Visit visit) {
    const parser_node_t *next = nullptr;
    for (const parser_node_t *n = list; n != nullptr; n = next) {
        next = n->alternative;
        const parser_node_t *node = expansion_walk_node(n, context);
        if (node == nullptr)
            continue;
        next = node->alternative;
        if (parser_trace(5))
            parser_printf("%s", label);
        if (node->level > context->level) {
            if (parser_trace(5))
                parser_printf("[security violation]\n");
            continue;
        }
        if (node == n) {
            visit(node);
            continue;
        }
        // A generated header outlives any regeneration inside its subtree.
        dyn_subtree_hold(context, node);
        visit(node);
        dyn_subtree_unhold(context, node);
    }
}

int expansion_non_negative(int32_t count) { return count > 0 ? count : 0; }

// A dynamic head answers for its whole list through the context's counts.
// One above the context's level is as invisible as any privileged node.
void count_dynamic_head(const char *word, const parser_node_t *head,
                        parser_config_t *context, int *no_match, int *match,
                        int *possible) {
    context->dyn_exact = 0;
    context->dyn_no_match = 0;
    context->dyn_possible = 0;
    if (head->level > context->level) {
        if (parser_trace(5))
            parser_printf("count_expansions: [security violation]\n");
        return;
    }
    int kind = PARSER_MATCH_NONE;
    expansion_node_expand(word, head, context, &kind);
    *match = expansion_non_negative(context->dyn_exact);
    *no_match = expansion_non_negative(context->dyn_no_match);
    *possible = expansion_non_negative(context->dyn_possible);
    if (*match == 1 || (*match == 0 && *possible == 1)) {
        *match = 1;
        context->expansion_match = head;
    }
}

// Adds one visible node's answer to the counts; a subtree adds the
// answers of its own list.
void count_node(const char *word, const parser_node_t *node,
                parser_config_t *context, int *no_match, int *match,
                int *possible, int depth) {
    int kind = PARSER_MATCH_NONE;
    expansion_node_expand(word, node, context, &kind);
    expansion_bound_depth(depth, &kind);
    switch (kind) {
    case PARSER_MATCH_NONE:
        if (parser_trace(5))
            parser_printf("[no match] ");
        ++*no_match;
        break;
    case PARSER_MATCH_EXACT:
        if (parser_trace(5))
            parser_printf("[matched] ");
        if (*match == 0)
            context->expansion_match = node;
        ++*match;
        break;
    case PARSER_MATCH_PARTIAL:
        if (parser_trace(5))
            parser_printf("[possible match] ");
        ++*possible;
        break;
    case PARSER_MATCH_SUBTREE:
        if (parser_trace(5))
            parser_printf("[subtree] ");
        count_list_expansions(word, expansion_subtree_root(node), context,
                              no_match, match, possible, depth + 1);
        break;
    default:
        break;
    }
    expansion_node_debug(node, context);
}

// State of one maximal-expansion walk: the buffer and whether an exact
// candidate has filled it yet.
struct MaximalWalk {
    char *buffer;
    size_t size;
    bool started;
};

// Cuts the buffer to the common prefix of its text and `text`; the first
// candidate of the walk is copied instead.
void maximal_take(MaximalWalk *walk, const char *text) {
    if (!walk->started) {
        walk->started = true;
        size_t n = strlen(text);
        if (n > walk->size - 1)
            n = walk->size - 1;
        memcpy(walk->buffer, text, n);
        walk->buffer[n] = '\0';
        return;
    }
    size_t i = 0;
    while (walk->buffer[i] != '\0' && walk->buffer[i] == text[i])
        i++;
    walk->buffer[i] = '\0';
}

void maximal_walk_list(const char *word, const parser_node_t *list,
                       parser_config_t *context, MaximalWalk *walk, int depth);

void maximal_walk_node(const char *word, const parser_node_t *node,
                       parser_config_t *context, MaximalWalk *walk, int depth) {
    int kind = PARSER_MATCH_NONE;
    const char *text = expansion_node_expand(word, node, context, &kind);
    expansion_bound_depth(depth, &kind);
    switch (kind) {
    case PARSER_MATCH_NONE:
        if (parser_trace(5))
            parser_printf("[no match] ");
        break;
    case PARSER_MATCH_EXACT:
        if (parser_trace(5))
            parser_printf("[matched] ");
        // An exact answer without text offers nothing to complete.
        if (text != nullptr)
            maximal_take(walk, text);
        if (parser_trace(5))
            parser_printf("expansion = '%s'\n", walk->buffer);
        break;
    case PARSER_MATCH_PARTIAL:
        if (parser_trace(5))
            parser_printf("[possible match] ");
        break;
    case PARSER_MATCH_SUBTREE:
        if (parser_trace(5))
            parser_printf("[subtree] ");
        maximal_walk_list(word, expansion_subtree_root(node), context, walk,
                          depth + 1);
        break;
    default:
        break;
    }
    expansion_node_debug(node, context);
}

// The common prefix of every exact candidate's text, subtrees included.
void maximal_walk_list(const char *word, const parser_node_t *list,
                       parser_config_t *context, MaximalWalk *walk, int depth) {
    if (parser_trace(5))
        parser_printf("*** maximal expansions:\n");
    expansion_walk(list, context,
                   "maximal_expand: ", [&](const parser_node_t *node) {
                       maximal_walk_node(word, node, context, walk, depth);
                   });
}

// The common prefix of the candidates a dynamic head left in the context,
// reading no more of them than the context holds.
void maximal_dynamic_head(const parser_node_t *head,
                          const parser_config_t *context, MaximalWalk *walk) {
    if (head->level > context->level)
        return;
    int count = expansion_non_negative(context->dyn_possible);
    if (count > PARSER_MAX_CANDIDATES)
        count = PARSER_MAX_CANDIDATES;
    for (int i = 0; i < count; i++)
        if (context->dyn_candidates[i] != nullptr)
            maximal_take(walk, context->dyn_candidates[i]);
}

}  // namespace

void count_list_expansions(const char *word, const parser_node_t *list,
                           parser_config_t *context, int *no_match, int *match,
                           int *possible, int depth) {
    expansion_walk(
        list, context, "count_expansions: ", [&](const parser_node_t *node) {
            count_node(word, node, context, no_match, match, possible, depth);
        });
}

void maximal_expand_list(const char *word, const parser_node_t *list,
                         parser_config_t *context, char *buffer, size_t size,
                         int depth) {
    if (buffer == nullptr || size == 0)
        return;
    buffer[0] = '\0';
    MaximalWalk walk = {buffer, size, false};
    maximal_walk_list(word, list, context, &walk, depth);
}

// Counts the candidates for the context's word in a list (a dynamic head
// answers for its list); returns the single exact one, or null.
const parser_node_t *parser_count_expansions(const char *word,
                                             const parser_node_t *list,
                                             parser_config_t *context,
                                             int *no_match, int *match,
                                             int *possible) {
    *no_match = 0;
    *match = 0;
    *possible = 0;
    context->expansion_match = nullptr;
    if (parser_trace(4))
        parser_printf("*** counting expansions:\n");
    if (list != nullptr && context->tree != nullptr) {
        if (list->type == PARSER_NODE_DYNAMIC)
            count_dynamic_head(word, list, context, no_match, match, possible);
        else
            count_list_expansions(word, list, context, no_match, match,
                                  possible);
    }
    if (parser_trace(4))
        parser_printf(
            "count_expansions: result: %d matches, %d possible, %d not\n",
            *match, *possible, *no_match);
    return *match == 1 ? context->expansion_match : nullptr;
}

const char *parser_expand_node(const char * /*word*/, const parser_node_t *node,
                               parser_config_t *context, int *match) {
    *match = PARSER_MATCH_NONE;
    if (node == nullptr || context->tree == nullptr ||
        node->level > context->level)
        return nullptr;
    return engine_ops(context, node)
        .expand(context->word, node, context, match);
}

// Longest text that every exact candidate of the list shares, at most
// size - 1 characters; null (buffer empty) when there is none.
char *parser_expand_maximal(const char *word, const parser_node_t *list,
                            parser_config_t *context, char *buffer,
                            size_t size) {
    if (buffer == nullptr || size == 0)
        return nullptr;
    buffer[0] = '\0';
    if (list != nullptr && context->tree != nullptr) {
        if (list->type == PARSER_NODE_DYNAMIC) {
            MaximalWalk walk = {buffer, size, false};
            maximal_dynamic_head(list, context, &walk);
        } else {
            maximal_expand_list(word, list, context, buffer, size);
        }
    }
    return buffer[0] != '\0' ? buffer : nullptr;
}
