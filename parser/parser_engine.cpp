// The parse engine: the parse context, the tokenizer, the best-match
// search, the parse driver and the counting of expansions.
#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "parser_private.h"

/* ------------------------------------------------------------------------
 * Parse context and results
 * ------------------------------------------------------------------------ */

void parser_init_config(parser_config_t *context) {
    context->buffer = nullptr;
    context->tree = nullptr;
    context->alt_tree = nullptr;
    context->error_hook = nullptr;
    context->editor = nullptr;
    context->reserved3 = 0;
    context->in_parens = 0;
    context->alt_syntax = 0;
    context->chassis_line = 0;
    context->word_kind = -1;
    context->reserved9 = -1;
    memset(&context->dyn_subtrees, 0, sizeof context->dyn_subtrees);
    list_init("Dynamic Subtree List", 0, &context->dyn_subtrees);
    // An empty help table, so that releasing the lines of an unclosed
    // listing never meets an unset pointer.
    context->help_list = nullptr;
    context->help_collecting = 0;
    // An empty breadcrumb record, so that help and completion run before
    // the first parse see no breadcrumbs instead of an unset pointer.
    context->breadcrumb_store.count = 0;
    context->breadcrumbs = &context->breadcrumb_store;
}

parser_results_t *parser_get_result_subtree(const parser_results_t *results,
                                            uint32_t index) {
    if (index >= results->count)
        return nullptr;
    const parser_result_t &entry = results->entries[index];
    return entry.kind == PARSER_VALUE_SUBTREE ? entry.subtree : nullptr;
}

/* ------------------------------------------------------------------------
 * Tokenizer
 * ------------------------------------------------------------------------ */

namespace {

int refuse_line(parser_config_t *context, const char *text) {
    context->error_text = text;
    context->status = PARSER_BAD_INPUT;
    return PARSER_BAD_INPUT;
}

bool is_separator(char c, const parser_config_t *context) {
    if (c == ' ' || c == '\t')
        return true;
    return context->alt_syntax != 0 && (c == '.' || c == '(');
}

bool begins_with_zed(const char *word) { return strncmp(word, "ZED[", 4) == 0; }

// Alternate-syntax classification of the line by its first and third words.
void classify_word(parser_config_t *context, const char *word) {
    if (context->word_count == 0) {
        if (strcmp(word, "chassis") == 0)
            context->chassis_line = 1;
        else
            context->word_kind = begins_with_zed(word) ? 3 : 2;
    }
    if (context->chassis_line == 1 && context->word_count == 2)
        context->word_kind = begins_with_zed(word) ? 5 : 4;
}

// Reads one word starting at *scan (blanks already skipped), resolving
// quotes and escapes in place.  On success the word is terminated, *scan is
// the next scan position (null at the end of the text) and 0 is returned;
// otherwise the tokenizer's status.
int read_word(parser_config_t *context, char **scan, const char *scan_start,
              size_t line_len) {
    char *p = *scan;
    char *out = p;
    bool quoted = false;
    char *next = nullptr;
    for (;;) {
        char c = *p;
        if (c == '\0') {
            if (quoted) {
                context->buffer[line_len + 1] = '\0';
                context->word = scan_start;
                return refuse_line(context, "No closing quote found in line.");
            }
            break;
        }
        if (!quoted && context->in_parens == 0 && is_separator(c, context)) {
            if (c == '(')
                context->in_parens = 1;
            next = p + 1;
            break;
        }
        p++;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ')' && context->alt_syntax != 0 &&
                   context->in_parens == 1) {
            context->in_parens = 0;
            *out++ = c;
        } else if (c == '\\') {
            if (*p != '"' && *p != '\\') {
                context->word = scan_start;
                return refuse_line(context, "Invalid '' escape.");
            }
            *out++ = *p++;
        } else {
            *out++ = c;
        }
    }
    *out = '\0';
    *scan = next;
    return 0;
}

}  // namespace

// Splits the line into at most PARSER_MAX_WORDS words in the context's
// buffer; every line that fits ends with the terminator word "\r".
int parser_convert_to_words(const char *line, parser_config_t *context) {
    size_t len = strlen(line);
    if (static_cast<uint64_t>(len) + 3 > context->buffer_size)
        return refuse_line(context, "Line too long.");
    char *buffer = context->buffer;
    memcpy(buffer, line, len);
    buffer[len] = ' ';
    buffer[len + 1] = '\r';
    buffer[len + 2] = '\0';
    context->word_count = 0;
    context->word_kind = -1;
    context->in_parens = 0;

    char *scan = buffer;
    while (scan != nullptr && *scan != '\0') {
        const char *scan_start = scan;
        while (*scan == ' ' || *scan == '\t')
            scan++;
        if (*scan == '\0')
            break;
        char *start = scan;
        // Offsets are 16-bit: a word starting beyond them cannot be stored.
        if (start - buffer > UINT16_MAX)
            return refuse_line(context, "Line too long.");
        int status = read_word(context, &scan, scan_start, len);
        if (status != 0)
            return status;
        context->words[context->word_count] = start;
        context->word_offsets[context->word_count] =
            static_cast<uint16_t>(start - buffer);
        if (context->alt_syntax == 1)
            classify_word(context, start);
        if (++context->word_count == PARSER_MAX_WORDS)
            break;
    }
    context->status = PARSER_SUCCESS;
    return PARSER_SUCCESS;
}

int parser_string_to_argv(const char *line, char ***argv) {
    size_t size = strlen(line) + 3;
    char *buffer = static_cast<char *>(malloc(size));
    parser_config_t *context =
        static_cast<parser_config_t *>(malloc(sizeof(parser_config_t)));
    int result = 0;
    if (buffer != nullptr && context != nullptr) {
        parser_init_config(context);
        context->buffer = buffer;
        context->buffer_size = static_cast<uint32_t>(size);
        if (size <= UINT32_MAX &&
            parser_convert_to_words(line, context) == PARSER_SUCCESS) {
            // The terminator word is the one at the appended carriage
            // return; a line of 50 or more words has none.
            int n = context->word_count;
            if (n > 0 && context->words[n - 1] == buffer + (size - 2))
                n--;
            if (n > 0) {
                char **array =
                    static_cast<char **>(malloc(sizeof(char *) * n));
                if (array != nullptr) {
                    *argv = array;
                    while (result < n &&
                           (array[result] = strdup(context->words[result])) !=
                               nullptr)
                        result++;
                    if (result == 0) {  // nothing copied: keep nothing
                        free(array);
                        *argv = nullptr;
                    }
                }
            }
        }
    }
    free(context);
    free(buffer);
    return result;
}

/* ------------------------------------------------------------------------
 * Best-match search, subtree descents and results clean-up
 * ------------------------------------------------------------------------ */



/* ------------------------------------------------------------------------
 * Parse driver
 * ------------------------------------------------------------------------ */



/* ------------------------------------------------------------------------
 * Expansion counting and maximal expansion
 * ------------------------------------------------------------------------ */

namespace {

const char *expansion_node_expand(const char *word, const parser_node_t *node,
                                  parser_config_t *context, int *match) {
    *match = PARSER_MATCH_NONE;
    return context->tree->ops[node->type].expand(word, node, context, match);
}

// A subtree met at the depth limit is not entered: it answers as a subtree
// that refuses the word.
void expansion_bound_depth(int depth, int *match) {
    if (*match == PARSER_MATCH_SUBTREE && depth >= parser_expansion_depth_limit)
        *match = PARSER_MATCH_NONE;
}

void expansion_node_debug(const parser_node_t *node,
                          const parser_config_t *context) {
    if (parser_trace(5))
        context->tree->ops[node->type].display_debug(node);
}

// The list a subtree node (or a generated header) stands for, or null.
const parser_node_t *expansion_subtree_root(const parser_node_t *node) {
    const auto *sub = reinterpret_cast<const parser_subtree_node_t *>(node);
    return sub->subtree != nullptr ? sub->subtree->root : nullptr;
}

// The node a walk treats in place of `node`: a dyn_subtree node's generated
// header, or null when nothing is generated.
const parser_node_t *expansion_walk_node(const parser_node_t *node,
                                         parser_config_t *context) {
    if (node->type == PARSER_NODE_DYN_SUBTREE)
        return parser_get_dynamic_subtree(node, context);
    return node;
}

// Whether a node is above the context's privilege; prints the trace word.
bool expansion_refused(const parser_node_t *node,
                       const parser_config_t *context) {
    if (node->level <= context->level)
        return false;
    if (parser_trace(5))
        parser_printf("[security violation]\n");
    return true;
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
                       parser_config_t *context, MaximalWalk *walk,
                       int depth);

void maximal_walk_node(const char *word, const parser_node_t *node,
                       parser_config_t *context, MaximalWalk *walk,
                       int depth) {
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
                       parser_config_t *context, MaximalWalk *walk,
                       int depth) {
    if (parser_trace(5))
        parser_printf("*** maximal expansions:\n");
    for (const parser_node_t *n = list; n != nullptr; n = n->alternative) {
        const parser_node_t *node = expansion_walk_node(n, context);
        if (node == nullptr)
            continue;
        n = node;
        if (parser_trace(5))
            parser_printf("maximal_expand: ");
        if (!expansion_refused(node, context))
            maximal_walk_node(word, node, context, walk, depth);
    }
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
                           parser_config_t *context, int *no_match,
                           int *match, int *possible, int depth) {
    for (const parser_node_t *n = list; n != nullptr; n = n->alternative) {
        const parser_node_t *node = expansion_walk_node(n, context);
        if (node == nullptr)
            continue;
        n = node;
        if (parser_trace(5))
            parser_printf("count_expansions: ");
        if (expansion_refused(node, context))
            continue;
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
}

void maximal_expand_list(const char *word, const parser_node_t *list,
                         parser_config_t *context, char *buffer, size_t size,
                         int depth) {
    if (buffer == nullptr || size == 0)
        return;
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
            count_dynamic_head(word, list, context, no_match, match,
                               possible);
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

const char *parser_expand_node(const char * /*word*/,
                               const parser_node_t *node,
                               parser_config_t *context, int *match) {
    *match = PARSER_MATCH_NONE;
    if (node == nullptr || context->tree == nullptr ||
        node->level > context->level)
        return nullptr;
    return context->tree->ops[node->type].expand(context->word, node, context,
                                                 match);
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
