// Help, listing and errors: the one error-message routine, the help text
// table, the help for a level, the expansion listing and the simple front
// end.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "parser_private.h"

/* ------------------------------------------------------------------------
 * Error reporting
 * ------------------------------------------------------------------------ */

// Gives the hook its once-per-parse chance to mark the error, then prints
// the message and the newline that ends every message.
void parser_error(parser_config_t *context, const char *format, ...) {
    if (context->error_hook != nullptr && context->error_hook_done == 0)
        context->error_hook(context);
    va_list args;
    va_start(args, format);
    parser_vprintf(format, args);
    va_end(args);
    parser_putchar('\n');
}

/* ------------------------------------------------------------------------
 * Help text table
 * ------------------------------------------------------------------------ */

namespace {

void print_help_line(const char *syntax, const char *help) {
    parser_printf("    %-19s   %s\n", syntax, help);
}

// Releases collected lines without printing them.
void discard_help_lines(parser_config_t *context) {
    parser_help_line_t *line = context->help_list;
    while (line != nullptr) {
        parser_help_line_t *next = line->next;
        free(line);
        line = next;
    }
    context->help_list = nullptr;
}

}  // namespace

void parser_start_help_text(parser_config_t *context) {
    // Lines still collected from an unclosed listing are released, not lost.
    if (context->help_collecting != 0)
        discard_help_lines(context);
    context->help_collecting = 1;
    context->help_list = nullptr;
}

// Collected lines stay sorted by syntax text (byte order); equal texts keep
// their order of arrival.
void parser_display_help_text(const char *syntax, int /*reserved*/,
                              const char *help, parser_config_t *context) {
    if (context->help_collecting == 0) {
        print_help_line(syntax, help);
        return;
    }
    size_t syntax_len = strlen(syntax) + 1;
    size_t help_len = strlen(help) + 1;
    auto *line = static_cast<parser_help_line_t *>(
        malloc(sizeof(parser_help_line_t) + syntax_len + help_len));
    if (line == nullptr) {
        parser_printf("XXX Little memory remains.  Help string discarded.\n");
        return;
    }
    memcpy(line->syntax, syntax, syntax_len);
    line->help = line->syntax + syntax_len;
    memcpy(line->help, help, help_len);
    parser_help_line_t **place = &context->help_list;
    while (*place != nullptr && strcmp((*place)->syntax, syntax) <= 0)
        place = &(*place)->next;
    line->next = *place;
    *place = line;
}

void parser_stop_help_text(parser_config_t *context) {
    if (context->help_collecting == 0)
        return;
    parser_help_line_t *line = context->help_list;
    while (line != nullptr) {
        parser_help_line_t *next = line->next;
        print_help_line(line->syntax, line->help);
        free(line);
        line = next;
    }
    context->help_collecting = 0;
    context->help_list = nullptr;
}

/* ------------------------------------------------------------------------
 * Help for a level
 * ------------------------------------------------------------------------ */

namespace {

// Subtrees nested deeper than this are not listed: it ends the listing of
// a grammar whose subtrees contain themselves.
constexpr int kMaxLevelHelpDepth = 32;
thread_local int level_help_depth = 0;

}  // namespace

void display_node_help(const parser_node_t *node, parser_config_t *context) {
    if (node->level <= context->level)
        engine_ops(context, node).display_help(node, context);
}

// Never follows `next`; a subtree node lists its own subtree through this
// walk again, so nested subtrees merge into the same table.
void list_level_help(const parser_node_t *list, parser_config_t *context) {
    if (level_help_depth >= kMaxLevelHelpDepth)
        return;
    level_help_depth++;
    const parser_node_t *node = list;
    while (node != nullptr) {
        const parser_node_t *shown = node;
        if (node->type == PARSER_NODE_DYN_SUBTREE)
            shown = parser_get_dynamic_subtree(node, context);
        if (shown == nullptr) {
            node = node->alternative;
            continue;
        }
        node = shown->alternative;
        display_node_help(shown, context);
    }
    level_help_depth--;
}

void parser_display_help_for_level(const parser_node_t *list,
                                   parser_config_t *context) {
    if (list == nullptr)
        return;
    parser_start_help_text(context);
    if (list->type == PARSER_NODE_DYNAMIC)
        display_node_help(list, context);
    else
        list_level_help(list, context);
    parser_stop_help_text(context);
}


/* ------------------------------------------------------------------------
 * Expansion listing and the simple line front end
 * ------------------------------------------------------------------------ */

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
    if (++*count == 1)
        parser_putchar('\n');
    display_node_help(node, context);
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

const char *text_or_empty(const char *text) {
    return text != nullptr ? text : "";
}

void report_parse_failure(parser_config_t *context, int status) {
    const char *word = text_or_empty(context->word);
    const char *error_text = text_or_empty(context->error_text);
    if (status == PARSER_AMBIGUOUS)
        parser_error(context, "'%s' is ambiguous.\n", word);
    else if (status == PARSER_INCOMPLETE)
        parser_error(context, "%s.\n", error_text);
    else
        parser_error(context, "%s at '%s'\n", error_text, word);
}

}  // namespace

void list_level_expansions(const char *word, int *count,
                           const parser_node_t *list,
                           parser_config_t *context, int include_partial,
                           int depth) {
    // The next node is taken before the visit, which may generate the same
    // subtree again and so release the header being visited.
    const parser_node_t *next = nullptr;
    for (const parser_node_t *n = list; n != nullptr; n = next) {
        next = n->alternative;
        const parser_node_t *node = n;
        if (node->type == PARSER_NODE_DYN_SUBTREE) {
            node = parser_get_dynamic_subtree(n, context);
            if (node == nullptr)
                continue;
            next = node->alternative;
        }
        int match = PARSER_MATCH_NONE;
        const char *text = parser_expand_node(word, node, context, &match);
        if (expansion_listed(match, include_partial)) {
            list_expansion(node, count, context);
        } else if (text == nullptr && match == PARSER_MATCH_SUBTREE &&
                   depth + 1 < parser_expansion_depth_limit) {
            const parser_subtree_t *sub = engine_subtree(node);
            if (sub != nullptr)
                list_level_expansions(word, count, sub->root, context,
                                      include_partial, depth + 1);
        }
    }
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
