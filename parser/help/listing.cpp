// The expansion listing and the one-call line front end.
// May call: the engine (driver and list walk), the help text table and
// parser_error.

#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "help/help_private.h"

namespace {

// Whether a node's answer puts it into the listing.
bool expansion_listed(int match, int include_partial) {
    return match == PARSER_MATCH_EXACT ||
           (include_partial != 0 && match == PARSER_MATCH_PARTIAL);
}

// Puts a node into the listing; the listing's first node is preceded by
// a newline, wherever in the walk it is met.
void list_expansion(const parser_node_t *node, int *count,
                    parser_config_t *context) {
    if (++*count == 1) {
        base_help_batch_flush();  // the output may be the client's
        parser_putchar('\n');
    }
    display_node_help(node, context, help_batched_display_help);
}

// A dynamic head lists its own choices; the number listed is its possible
// count.  A head above the context's level lists nothing.
int list_dynamic_head(const char *word, const parser_node_t *head,
                      parser_config_t *context, int include_partial) {
    if (head->level > context->level)
        return 0;
    int match = PARSER_MATCH_NONE;
    parser_expand_node(word, head, context, &match);
    if (expansion_listed(match, include_partial) ||
        (include_partial == 0 && match == PARSER_MATCH_SUBTREE)) {
        parser_putchar('\n');
        display_node_help(head, context);
    }
    return context->dyn_possible > 0 ? context->dyn_possible : 0;
}

void report_parse_failure(parser_config_t *context, int status) {
    BaseQuotedText word(context->word);
    BaseQuotedText error_text(context->error_text);
    if (status == PARSER_AMBIGUOUS)
        parser_error(context, "'%s' is ambiguous.\n", word.c_str());
    else if (status == PARSER_INCOMPLETE)
        parser_error(context, "%s.\n", error_text.c_str());
    else
        parser_error(context, "%s at '%s'\n", error_text.c_str(), word.c_str());
}

}  // namespace

void list_level_expansions(const char *word, int *count,
                           const parser_node_t *list, parser_config_t *context,
                           int include_partial, int depth) {
    engine_walk_list(list, context, [&](const parser_node_t *node) {
        if (context->tree == nullptr ||
            engine_ops(context, node).expand != help_batched_expand)
            base_help_batch_flush();  // the client's expand may read the chain
        int match = PARSER_MATCH_NONE;
        const char *text = parser_expand_node(word, node, context, &match);
        if (expansion_listed(match, include_partial))
            list_expansion(node, count, context);
        else if (text == nullptr && match == PARSER_MATCH_SUBTREE &&
                 depth + 1 < engine_expansion_depth_limit)
            list_level_expansions(word, count, engine_subtree_root(node),
                                  context, include_partial, depth + 1);
        return true;
    });
    if (depth == 0)
        base_help_batch_flush();
}

// Lists, sorted by syntax, the nodes of a list that accept the context's
// word, framed by newlines; returns how many were listed.
int parser_display_expansions(const char *word, const parser_node_t *list,
                              parser_config_t *context, int include_partial) {
    if (list == nullptr)
        return 0;
    int count = 0;
    parser_start_help_text(context);
    if (list->type == PARSER_NODE_DYNAMIC)
        count = list_dynamic_head(word, list, context, include_partial);
    else
        list_level_expansions(word, &count, list, context, include_partial);
    parser_stop_help_text(context);
    if (count > 0)
        parser_putchar('\n');
    return count;
}

// Parses and runs a whole line; a failure is reported with the standard
// message and, when verbose, the choices at the place the parse stopped.
// A node that refused its word has already said why.
int parser_parse_line_simple(const char *line, parser_config_t *context,
                             int verbose) {
    int status = parser_parse_string(line, context, 0);
    if (status == PARSER_SUCCESS || status == PARSER_RESULT_ERROR)
        return status;
    report_parse_failure(context, status);
    if (verbose != 0) {
        parser_error(context, "Possible choices:");
        if (status == PARSER_AMBIGUOUS)
            parser_display_expansions(context->word, context->stop_level,
                                      context, 0);
        else
            parser_display_help_for_level(context->stop_level, context);
    }
    return status;
}
