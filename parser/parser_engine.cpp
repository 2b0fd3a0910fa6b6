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
                // The word reads as resolved so far, without the blank and
                // carriage return that the open quote swallowed.
                out[-2] = '\0';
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
                *out = '\0';  // the word reads as resolved so far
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

namespace {

const char kSearchSubtreeFailed[] =
    "XXX Little memory remains.  Subtree parse failed\n";
const char kSearchResultsFull[] = "Results memory is full.";

// A match kind outside 1 to 4 selects nothing.
int search_valid_match(int match) {
    return match >= PARSER_MATCH_EXACT && match <= PARSER_MATCH_SUBTREE
               ? match
               : PARSER_MATCH_NONE;
}

void search_add_breadcrumb(parser_config_t *context, int32_t id) {
    parser_breadcrumbs_t *crumbs = context->breadcrumbs;
    if (crumbs->count >= PARSER_MAX_BREADCRUMBS) {
        if (parser_trace(1))
            parser_printf("*** no room for more breadcrumbs\n");
        return;
    }
    if (parser_trace(1))
        parser_printf("*** adding breadcrumb (%d,%d)\n", PARSER_VALUE_SUBTREE,
                      id);
    crumbs->crumbs[crumbs->count].type = PARSER_VALUE_SUBTREE;
    crumbs->crumbs[crumbs->count].id = id;
    crumbs->count++;
}

// Undoes every descent made since the stack held `depth` states and the
// breadcrumb record `crumbs` crumbs, nested kept descents first, so that
// the block current then is current again and no undone descent leaves a
// breadcrumb.
void search_drop_descents_to(parser_config_t *context, int32_t depth,
                      int32_t crumbs) {
    while (context->stack_depth > depth)
        restore_state(context, 1);
    context->breadcrumbs->count = crumbs;
}

// Pushes the state for a descent into the subtree node and makes a new,
// empty results block current.  False (nothing saved) when the stack or
// memory is exhausted or the current block is full; the last sets the
// parse's status.
bool search_save_state(parser_config_t *context,
                       const parser_node_t *subtree_node) {
    if (context->stack_depth >= PARSER_STACK_DEPTH) {
        parser_printf("%s", kSearchSubtreeFailed);
        return false;
    }
    parser_results_t *parent = context->results;
    if (parent->count >= PARSER_MAX_RESULTS) {
        context->error_text = kSearchResultsFull;
        context->status = PARSER_RESULT_ERROR;
        return false;
    }
    parser_state_t &state = context->stack[context->stack_depth];
    state.word = context->word;
    state.word_index = context->word_index;
    state.node = context->node;
    state.results = parent;
    state.subtree = subtree_node;
    if (parser_trace(9)) {
        parser_printf("    saving state[%d]: node = %p, subtree %p,\n",
                      context->stack_depth,
                      static_cast<const void *>(context->node),
                      static_cast<const void *>(subtree_node));
        parser_printf("                     result = %p, index = %d, "
                      "word = %s\n",
                      static_cast<void *>(parent), context->word_index,
                      context->word);
    }
    auto *block =
        static_cast<parser_results_t *>(calloc(1, sizeof(parser_results_t)));
    if (block == nullptr) {
        parser_printf("%s", kSearchSubtreeFailed);
        return false;
    }
    const parser_subtree_t *subtree = engine_subtree(subtree_node);
    parser_result_t &entry = parent->entries[parent->count++];
    entry.kind = PARSER_VALUE_SUBTREE;
    entry.value.u64 = static_cast<uint32_t>(subtree->id);
    entry.node = subtree_node;
    entry.subtree = block;
    context->results = block;
    context->stack_depth++;
    return true;
}

// Matches the word inside the subtree: a single match keeps the descent
// (with a breadcrumb), anything else undoes it completely.  False when the
// walk of the enclosing list must end.
bool search_descend(const char *word, const parser_node_t *subtree_node,
             parser_config_t *context, int *count) {
    int32_t depth = context->stack_depth;
    int32_t crumbs = context->breadcrumbs->count;
    if (!search_save_state(context, subtree_node))
        return false;
    // A generated header stays alive while its subtree is searched (the
    // search may meet its dyn_subtree node again) and, once kept, until the
    // parse ends.
    bool generated = subtree_node->type == PARSER_NODE_DYN_SUBTREE;
    if (generated)
        dyn_subtree_hold(context, subtree_node);
    int inner = 0;
    const parser_subtree_t *subtree = engine_subtree(subtree_node);
    find_best_match(word, subtree->root, context, &inner);
    *count += inner;
    bool keep = inner == 1 && context->status != PARSER_RESULT_ERROR;
    if (keep)
        search_add_breadcrumb(context, subtree->id);
    else
        search_drop_descents_to(context, depth, crumbs);
    if (generated && !keep)
        dyn_subtree_unhold(context, subtree_node);
    return context->status != PARSER_RESULT_ERROR;
}

void search_trace_node(const parser_node_t *node, parser_config_t *context) {
    if (parser_trace(5)) {
        parser_printf("%p ", static_cast<const void *>(node));
        engine_ops(context, node).display_debug(node);
    }
}

// The node itself, or the generated header that takes a dyn_subtree
// node's place (null: nothing generated).
const parser_node_t *search_walk_node(const parser_node_t *node,
                               parser_config_t *context) {
    if (node->type == PARSER_NODE_DYN_SUBTREE)
        return parser_get_dynamic_subtree(node, context);
    return node;
}

}  // namespace

// One probe per visible node.  An exact match wins at once: it undoes the
// descents kept earlier in this list (and their breadcrumbs), so that its
// result goes into the block that was current when the list was entered.
void find_best_match(const char *word, const parser_node_t *list,
                     parser_config_t *context, int *count) {
    if (parser_trace(4))
        parser_printf("*** finding best match:  node = %p, word = '%s'\n",
                      static_cast<const void *>(list), word);
    int32_t depth = context->stack_depth;
    int32_t crumbs = context->breadcrumbs->count;
    const parser_node_t *node = list;
    while (node != nullptr) {
        const parser_node_t *candidate = search_walk_node(node, context);
        if (candidate == nullptr) {
            node = node->alternative;
            continue;
        }
        node = candidate->alternative;
        if (candidate->level > context->level) {
            if (parser_trace(5))
                parser_printf("[security violation]\n");
            continue;
        }
        int match = PARSER_MATCH_NONE;
        engine_ops(context, candidate)
            .parse(word, candidate, context, nullptr, &match);
        match = search_valid_match(match);
        if (match == PARSER_MATCH_EXACT) {
            if (parser_trace(5)) {
                parser_printf("[matched] ");
                parser_printf("%p ", static_cast<const void *>(candidate));
            }
            search_drop_descents_to(context, depth, crumbs);
            *count = 1;
            context->best_match = candidate;
            return;
        }
        if (match == PARSER_MATCH_NONE && parser_trace(5))
            parser_printf("[no match] ");
        if (match == PARSER_MATCH_PARTIAL) {
            if (parser_trace(5))
                parser_printf("[possible match] ");
            (*count)++;
            if (context->best_match == nullptr)
                context->best_match = candidate;
        }
        if (match == PARSER_MATCH_SUBTREE && parser_trace(5))
            parser_printf("[subtree] ");
        search_trace_node(candidate, context);
        if (match == PARSER_MATCH_SUBTREE &&
            !search_descend(word, candidate, context, count))
            return;
    }
}

const parser_node_t *restore_state(parser_config_t *context, int drop) {
    if (context->stack_depth <= 0)
        return nullptr;
    context->stack_depth--;
    parser_state_t &state = context->stack[context->stack_depth];
    if (drop != 0) {
        context->word = state.word;
        context->word_index = state.word_index;
        clean_up_results(context->results, context);
        free(context->results);
        state.results->count--;
    }
    context->node = state.node;
    context->results = state.results;
    if (parser_trace(9)) {
        parser_printf("    restoring state[%d]: node = %p, subtree %p,\n",
                      context->stack_depth,
                      static_cast<const void *>(state.node),
                      static_cast<const void *>(state.subtree));
        parser_printf("                        result = %p, index = %d, "
                      "word = %s\n",
                      static_cast<void *>(context->results),
                      context->word_index, context->word);
    }
    return state.subtree;
}

void clean_up_results(parser_results_t *results, parser_config_t *context) {
    if (parser_trace(7))
        parser_printf("*** clean up results\n");
    for (uint32_t i = 0; i < results->count; i++) {
        parser_result_t *entry = &results->entries[i];
        const parser_node_t *node = entry->node;
        if (parser_trace(9)) {
            parser_printf("clean_up: ");
            engine_ops(context, node).display_debug(node);
        }
        engine_ops(context, node).cleanup(entry, context);
    }
}

int check_breadcrumb(parser_config_t *context, int type, int id) {
    if (parser_trace(1))
        parser_printf("*** check for breadcrumb (%d,%d)\n", type, id);
    const parser_breadcrumbs_t *crumbs = context->breadcrumbs;
    if (crumbs == nullptr)
        return 0;
    for (int32_t i = 0; i < crumbs->count && i < PARSER_MAX_BREADCRUMBS; i++)
        if (crumbs->crumbs[i].type == type && crumbs->crumbs[i].id == id)
            return 1;
    return 0;
}

namespace {

// A loop-checked subtree is refused once the line has entered its id.
bool subtree_is_refused(const parser_node_t *node, parser_config_t *context) {
    const auto *sub = reinterpret_cast<const parser_subtree_node_t *>(node);
    return sub->loop_check != 0 &&
           check_breadcrumb(context, PARSER_VALUE_SUBTREE, sub->subtree->id) !=
               0;
}

}  // namespace

int parser_sub_parse_subtree(const char * /*word*/, const parser_node_t *node,
                             parser_config_t *context,
                             parser_results_t * /*results*/, int *match) {
    if (subtree_is_refused(node, context)) {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = PARSER_MATCH_SUBTREE;
    return 1;
}

const char *parser_sub_expand_subtree(const char * /*word*/,
                                      const parser_node_t *node,
                                      parser_config_t *context, int *match) {
    *match = subtree_is_refused(node, context) ? PARSER_MATCH_NONE
                                            : PARSER_MATCH_SUBTREE;
    return nullptr;
}

void parser_sub_display_help_subtree(const parser_node_t *node,
                                     parser_config_t *context) {
    if (!subtree_is_refused(node, context))
        list_level_help(engine_subtree(node)->root, context);
}

void parser_sub_display_debug_subtree(const parser_node_t *node) {
    parser_printf("NODE: Subtree %d\n", engine_subtree(node)->id);
}

void parser_sub_cleanup_subtree(parser_result_t *entry,
                                parser_config_t *context) {
    if (entry->subtree == nullptr)
        return;
    clean_up_results(entry->subtree, context);
    free(entry->subtree);
    entry->subtree = nullptr;
}



/* ------------------------------------------------------------------------
 * Parse driver
 * ------------------------------------------------------------------------ */

namespace {

const char kDriverEndOfLine[] = "<end of line>";

const parser_node_t *driver_root(const parser_tree_t *tree) {
    return tree != nullptr ? tree->root : nullptr;
}

// Releases the nested blocks of a match-only parse without running node
// clean-ups: the generated subtrees they name stay for completion and help.
void driver_free_nested_blocks(parser_results_t *results) {
    for (uint32_t i = 0; i < results->count; i++) {
        parser_result_t &entry = results->entries[i];
        if (entry.kind == PARSER_VALUE_SUBTREE && entry.subtree != nullptr) {
            driver_free_nested_blocks(entry.subtree);
            free(entry.subtree);
            entry.subtree = nullptr;
        }
    }
}

void driver_reset(parser_config_t *context, parser_results_t *top) {
    // Lines of an unclosed listing are released, not forgotten.
    if (context->help_collecting != 0)
        parser_start_help_text(context);
    context->help_collecting = 0;
    context->help_list = nullptr;
    context->stop_level = driver_root(context->tree);
    context->error_hook_done = 0;
    context->status = PARSER_SYNTAX_ERROR;
    context->error_text = "Unspecified Error";
    context->stack_depth = 0;
    context->breadcrumb_store.count = 0;
    context->breadcrumbs = &context->breadcrumb_store;
    memset(top, 0, sizeof *top);
}

void driver_clear_dynamic_answers(parser_config_t *context) {
    context->reserved4 = 0;
    context->reserved5 = 0;
    context->reserved6 = 0;
    context->dyn_exact = 0;
    context->dyn_possible = 0;
    context->dyn_no_match = 0;
    context->reserved7 = 0;
    memset(context->dyn_candidates, 0, sizeof context->dyn_candidates);
}

const parser_node_t *driver_no_match(parser_config_t *context) {
    context->status = PARSER_SYNTAX_ERROR;
    context->error_text = "Syntax error";
    return nullptr;
}

// A dynamic head answers through the context's counts.
void driver_ask_dynamic_head(parser_config_t *context,
                             const parser_node_t *head, int *exact,
                             int *possible) {
    int match = PARSER_MATCH_NONE;
    engine_ops(context, head).parse(context->word, head, context, nullptr,
                                  &match);
    *exact = context->dyn_exact;
    *possible = context->dyn_possible;
    if (*exact == 1)
        context->best_match = head;
    else if (*possible > 0)
        context->possible_match = head;
}

// The node the current word selects in the list, or null with the status
// set when it selects none or several.
const parser_node_t *driver_choose_node(parser_config_t *context) {
    int exact = 0;
    int possible = 0;
    context->best_match = nullptr;
    context->possible_match = nullptr;
    const parser_node_t *list = context->node;
    if (list != nullptr && list->type == PARSER_NODE_DYNAMIC) {
        // A privileged dynamic level is as invisible as any privileged
        // node: no match, without asking its callbacks.
        if (list->level <= context->level)
            driver_ask_dynamic_head(context, list, &exact, &possible);
    } else if (list != nullptr) {
        find_best_match(context->word, list, context, &exact);
        if (context->status == PARSER_RESULT_ERROR)
            return nullptr;  // a descent found its block full
    }
    if (exact < 0)
        exact = 0;
    if (possible < 0)
        possible = 0;
    bool trace = list != nullptr && parser_trace(4);
    if (exact == 1) {
        if (trace)
            parser_printf("One exact match found (node = %p)\n",
                          static_cast<const void *>(context->best_match));
        return context->best_match;
    }
    if (exact >= 2) {
        if (trace)
            parser_printf("More than one exact match found\n");
        context->status = PARSER_AMBIGUOUS;
        context->error_text = "Ambiguous match";
        return nullptr;
    }
    if (possible > 0) {
        if (trace)
            parser_printf("One or more possible matches found\n");
        return context->possible_match;
    }
    if (trace)
        parser_printf("No matches found.\n");
    return driver_no_match(context);
}

// The results call of the chosen node; false ends the parse with status 5.
bool driver_store_result(parser_config_t *context,
                         const parser_node_t *chosen) {
    parser_results_t *block = context->results;
    if (block->count >= PARSER_MAX_RESULTS) {
        context->error_text = kSearchResultsFull;
        context->status = PARSER_RESULT_ERROR;
        return false;
    }
    if (chosen->level > context->level) {
        context->status = PARSER_RESULT_ERROR;
        return false;
    }
    block->entries[block->count].node = chosen;
    block->entries[block->count].subtree = nullptr;
    int match = PARSER_MATCH_NONE;
    if (engine_ops(context, chosen)
            .parse(context->word, chosen, context, block, &match) == 0) {
        context->status = PARSER_RESULT_ERROR;
        return false;
    }
    return true;
}

// The list for the following word: the chosen node's next, or the next of
// the innermost finished subtree that has one.
const parser_node_t *driver_next_list(parser_config_t *context,
                               const parser_node_t *chosen) {
    if (parser_trace(5))
        parser_printf("*** Next node from current = %p\n",
                      static_cast<const void *>(chosen));
    const parser_node_t *next = chosen->next;
    if (next != nullptr) {
        if (parser_trace(5))
            parser_printf("*** Next node = %p\n",
                          static_cast<const void *>(next));
        return next;
    }
    while (next == nullptr && context->stack_depth > 0) {
        next = restore_state(context, 0)->next;
        if (parser_trace(5))
            parser_printf("*** Next node (from popped stack) =  %p\n",
                          static_cast<const void *>(next));
    }
    return next;
}

// Releases everything the parse allocated; in the results mode the node
// clean-ups run and every generated subtree goes.
void driver_end_parse(parser_config_t *context, parser_results_t *top,
               int match_only) {
    if (match_only == 0) {
        clean_up_results(top, context);
        if (parser_trace(6))
            parser_printf("*** clean up all dynmaic subtrees.\n");
        dyn_subtree_release_holds(context);
        parser_cleanup_dyn_subtree_memory(nullptr, context);
    } else {
        driver_free_nested_blocks(top);
        dyn_subtree_release_holds(context);
    }
    // The saved states and blocks are gone with the parse.
    context->stack_depth = 0;
    context->results = nullptr;
}

// Matches the words from word_index on; true when the parse succeeded.
bool driver_match_words(parser_config_t *context, int match_only,
                 int32_t *crumbs_at_stop) {
    bool stored = false;
    while (context->word_index < context->word_count) {
        int32_t index = context->word_index;
        context->word = context->words[index];
        context->stop_level = context->node;
        context->stop_index = index;
        context->stop_offset = context->word_offsets[index];
        *crumbs_at_stop = context->breadcrumbs->count;
        if (parser_trace(4))
            parser_printf("\n\n");
        const parser_node_t *chosen = driver_choose_node(context);
        if (chosen == nullptr)
            return false;
        stored = match_only == 0 && driver_store_result(context, chosen);
        if (match_only == 0 && !stored)
            return false;
        context->word_index++;
        if (context->word_index >= context->word_count)
            return stored;
        if (context->word_limit != 0 &&
            context->word_index >= context->word_limit)
            return true;
        context->node = driver_next_list(context, chosen);
    }
    return false;
}

// A tokenizer refusal points the stop fields at the failing word: the
// start of the line for a line too long, else the first word character
// after the scan position the tokenizer left in `word`.  A line too long
// has no word: `word` would still name one of an earlier line, perhaps in
// a buffer that is gone.
int driver_refuse_tokens(parser_config_t *context, int status) {
    context->stop_level = driver_root(context->tree);
    context->error_hook_done = 0;
    context->stop_index = 0;
    context->stop_offset = 0;
    const char *word = context->word;
    const char *buffer = context->buffer;
    bool located = word != nullptr && buffer != nullptr && word >= buffer &&
                   word < buffer + context->buffer_size &&
                   strcmp(context->error_text, "Line too long.") != 0;
    if (located) {
        while (*word == ' ' || *word == '\t')
            word++;
        context->stop_index = context->word_count;
        context->stop_offset = static_cast<int32_t>(word - buffer);
    } else {
        context->word = nullptr;
    }
    return status;
}

// The tokenizer's status when it refuses the line, else the parse's.
int driver_tokenize_and_parse(const char *line, parser_config_t *context,
                       int match_only, bool *refused) {
    int status = parser_convert_to_words(line, context);
    *refused = status != PARSER_SUCCESS;
    if (*refused)
        return driver_refuse_tokens(context, status);
    return parser_parse_words(context, match_only, 0);
}

}  // namespace

// Matches the tokenised words against the grammar one after another.  In
// the results mode every chosen node stores its result and the action runs
// at the end of the line; whatever the outcome, nothing allocated by the
// parse survives it except, in the match-only mode, the generated subtrees.
// Afterwards the breadcrumbs are those left by the words before stop_index.
int parser_parse_words(parser_config_t *context, int match_only,
                       int word_limit) {
    parser_results_t top;
    driver_reset(context, &top);
    if (context->word_count == 1) {
        // Stopped at the terminator word: no word of an earlier line.
        context->status = PARSER_SUCCESS;
        context->stop_index = 0;
        context->stop_offset = 0;
        context->word = kDriverEndOfLine;
        return PARSER_SUCCESS;
    }
    driver_clear_dynamic_answers(context);
    context->results = &top;
    context->node = driver_root(context->tree);
    context->word_index = 0;
    context->word_limit = word_limit;
    int32_t crumbs_at_stop = 0;
    bool success = driver_match_words(context, match_only, &crumbs_at_stop);
    driver_end_parse(context, &top, match_only);
    context->breadcrumb_store.count = crumbs_at_stop;
    // The word is this parse's only when it examined one.  A line that
    // ended in success keeps its error text as it was.
    if (context->word_count > 1 && context->word[0] == '\r') {
        context->word = kDriverEndOfLine;
        if (!success && context->status == PARSER_SYNTAX_ERROR) {
            context->status = PARSER_INCOMPLETE;
            context->error_text = "More information is needed";
        }
    }
    if (success) {
        context->status = PARSER_SUCCESS;
        return PARSER_SUCCESS;
    }
    return context->status;
}

// A line that fails in the alternate syntax is tried once more in the
// ordinary syntax against the second grammar; the context then describes
// that second attempt.
int parser_parse_string(const char *line, parser_config_t *context,
                        int match_only) {
    bool refused = false;
    int status =
        driver_tokenize_and_parse(line, context, match_only, &refused);
    if (refused || status == PARSER_SUCCESS || context->alt_syntax != 1)
        return status;
    const parser_tree_t *tree = context->tree;
    context->alt_syntax = 0;
    context->tree = context->alt_tree;
    context->alt_tree = tree;
    status = driver_tokenize_and_parse(line, context, match_only, &refused);
    context->alt_tree = context->tree;
    context->tree = tree;
    context->alt_syntax = 1;
    return status;
}

/* ------------------------------------------------------------------------
 * Expansion counting and maximal expansion
 * ------------------------------------------------------------------------ */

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
    expansion_walk(list, context, "maximal_expand: ",
                   [&](const parser_node_t *node) {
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
                           parser_config_t *context, int *no_match,
                           int *match, int *possible, int depth) {
    expansion_walk(list, context, "count_expansions: ",
                   [&](const parser_node_t *node) {
                       count_node(word, node, context, no_match, match,
                                  possible, depth);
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
    return engine_ops(context, node).expand(context->word, node, context, match);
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
