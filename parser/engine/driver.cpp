// The parse driver: word after word through the search, the results calls
// of the chosen nodes, the returns from finished subtrees and the clean-up
// at the end of the parse.
// May call: the engine's other files, node operations through the grammar's
// operations table, and the output services.

#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "engine/search_private.h"
#include "nodes/keyword_rule.h"

namespace {

const char kEndOfLine[] = "<end of line>";

// Zero-fills through the C library's memset: the compiler would expand a
// fixed size into a string instruction that costs more for the 1.3 KB the
// driver clears every line.  The empty asm hides the size from it.
void zero_fill(void *block, size_t size) {
    __asm__("" : "+r"(size));
    memset(block, 0, size);
}

const parser_node_t *root_of(const parser_tree_t *tree) {
    return tree != nullptr ? tree->root : nullptr;
}

// Releases the nested blocks of a match-only parse without running node
// clean-ups: the generated subtrees they name stay for completion and help.
__attribute__((cold)) void free_nested_blocks(parser_results_t *results) {
    for (uint32_t i = 0; i < results->count; i++) {
        parser_result_t &entry = results->entries[i];
        if (entry.kind == PARSER_VALUE_SUBTREE && entry.subtree != nullptr) {
            free_nested_blocks(entry.subtree);
            free(entry.subtree);
            entry.subtree = nullptr;
        }
    }
}

// In the results mode the top block is zero-filled; a match-only parse
// shows it to no node (only whole subtree entries go in), so an empty one
// serves.
void reset(parser_config_t *context, parser_results_t *top, int match_only) {
    // Lines of an unclosed listing are released, not forgotten.
    if (context->help_collecting != 0)
        parser_start_help_text(context);
    context->help_collecting = 0;
    context->help_list = nullptr;
    context->stop_level = root_of(context->tree);
    context->error_hook_done = 0;
    context->status = PARSER_SYNTAX_ERROR;
    context->error_text = "Unspecified Error";
    context->stack_depth = 0;
    context->breadcrumb_store.count = 0;
    context->breadcrumbs = &context->breadcrumb_store;
    if (match_only != 0)
        top->count = 0;
    else
        zero_fill(top, sizeof *top);
}

// reserved4 and reserved5, and the dynamic answer area after them
// (reserved6 through dyn_candidates): one run of the record.
void clear_dynamic_answers(parser_config_t *context) {
    auto *first = reinterpret_cast<char *>(&context->reserved4);
    auto *end = reinterpret_cast<char *>(context->dyn_candidates +
                                         PARSER_MAX_CANDIDATES);
    zero_fill(first, static_cast<size_t>(end - first));
}

const parser_node_t *no_match(parser_config_t *context) {
    context->status = PARSER_SYNTAX_ERROR;
    context->error_text = "Syntax error";
    return nullptr;
}

// The node the current word selects in the list, or null with the status
// set when it selects none or several.
template <bool kTraced>
const parser_node_t *choose_node(parser_config_t *context,
                                 parser_result_t *judged) {
    int exact = 0;
    int possible = 0;
    context->best_match = nullptr;
    context->possible_match = nullptr;
    const parser_node_t *list = context->node;
    if (list != nullptr &&
        engine_search_word<kTraced>(context, list, &exact, &possible, judged))
        return nullptr;  // a descent found its block full
    if (exact < 0)
        exact = 0;
    if (possible < 0)
        possible = 0;
    bool trace = list != nullptr && base_trace_on<kTraced>(4);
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
    return no_match(context);
}

// The results call of the chosen node; false ends the parse with status 5.
// On the quiet path a keyword of the library's own row, taken by the search
// with the probe it would run again, and a judged value are stored here as
// their results calls store them, without comparing or converting the word
// once more.
template <bool kTraced>
bool store_result(parser_config_t *context, const parser_node_t *chosen,
                  const parser_result_t *judged) {
    parser_results_t *block = context->results;
    if (engine_block_full(context, block))
        return false;
    parser_result_t &entry = block->entries[block->count];
    entry.node = chosen;
    entry.subtree = nullptr;
    if (!kTraced && judged->node == chosen) {
        entry.kind = judged->kind;
        entry.value = judged->value;
        block->count++;
        return true;
    }
    if (!kTraced &&
        engine_ops(context, chosen).parse == nodes_node_types.keyword->parse) {
        if (nodes_keyword_entry(nodes_keyword_of(chosen), &entry))
            block->count++;
        return true;
    }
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
template <bool kTraced>
const parser_node_t *next_list(parser_config_t *context,
                               const parser_node_t *chosen) {
    if (base_trace_on<kTraced>(5))
        parser_printf("*** Next node from current = %p\n",
                      static_cast<const void *>(chosen));
    const parser_node_t *next = chosen->next;
    if (next != nullptr) {
        if (base_trace_on<kTraced>(5))
            parser_printf("*** Next node = %p\n",
                          static_cast<const void *>(next));
        return next;
    }
    while (next == nullptr && context->stack_depth > 0) {
        next = restore_state(context, 0)->next;
        if (base_trace_on<kTraced>(5))
            parser_printf("*** Next node (from popped stack) =  %p\n",
                          static_cast<const void *>(next));
    }
    return next;
}

// Releases everything the parse allocated; in the results mode the node
// clean-ups run and every generated subtree goes.
void end_parse(parser_config_t *context, parser_results_t *top,
               int match_only) {
    bool generated = !engine_dyn_subtree_nothing_recorded(context);
    if (match_only == 0) {
        clean_up_results(top, context);
        if (base_trace(6))
            parser_printf("*** clean up all dynmaic subtrees.\n");
        if (generated) {
            engine_dyn_subtree_release_holds(context);
            parser_cleanup_dyn_subtree_memory(nullptr, context);
        }
    } else {
        free_nested_blocks(top);
        if (generated)
            engine_dyn_subtree_release_holds(context);
    }
    // The saved states and blocks are gone with the parse.
    context->stack_depth = 0;
    context->results = nullptr;
}

// Matches the words from word_index on; true when the parse succeeded.
// The word at index `unmatched` (none: -1) is only where the parse stops,
// with success: it is not matched.
template <bool kTraced>
bool match_words(parser_config_t *context, int match_only, int32_t unmatched,
                 int32_t *crumbs_at_stop) {
    bool stored = false;
    while (context->word_index < context->word_count) {
        int32_t index = context->word_index;
        context->word = context->words[index];
        context->stop_level = context->node;
        context->stop_index = index;
        context->stop_offset = context->word_offsets[index];
        *crumbs_at_stop = context->breadcrumbs->count;
        if (index == unmatched)
            return true;
        if (base_trace_on<kTraced>(4))
            parser_printf("\n\n");
        parser_result_t judged;  // named by its node once judged
        judged.node = nullptr;
        const parser_node_t *chosen = choose_node<kTraced>(context, &judged);
        if (chosen == nullptr)
            return false;
        stored =
            match_only == 0 && store_result<kTraced>(context, chosen, &judged);
        if (match_only == 0 && !stored)
            return false;
        context->word_index++;
        if (context->word_index >= context->word_count)
            return stored;
        if (context->word_limit != 0 &&
            context->word_index >= context->word_limit)
            return true;
        context->node = next_list<kTraced>(context, chosen);
    }
    return false;
}

// The traced matching runs only while someone reads its trace: built for
// size, off the way of the quiet one.
__attribute__((cold, noinline)) bool match_words_traced(
    parser_config_t *context, int match_only, int32_t unmatched,
    int32_t *crumbs_at_stop) {
    return match_words<true>(context, match_only, unmatched, crumbs_at_stop);
}

// A tokenizer refusal points the stop fields at the failing word: the
// start of the line for a line too long, else the first word character
// after the scan position the tokenizer left in `word`.  A line too long
// has no word: `word` would still name one of an earlier line, perhaps in
// a buffer that is gone.
__attribute__((cold)) int refuse_tokens(parser_config_t *context, int status) {
    context->stop_level = root_of(context->tree);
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

int parse_words(parser_config_t *context, int match_only, int word_limit,
                int32_t unmatched);

// The tokenizer's status when it refuses the line, else the parse's.
int tokenize_and_parse(const char *line, parser_config_t *context,
                       int match_only, bool *refused) {
    int status = parser_convert_to_words(line, context);
    *refused = status != PARSER_SUCCESS;
    if (*refused)
        return refuse_tokens(context, status);
    return parse_words(context, match_only, 0, -1);
}

// The driver's one parse; `unmatched` as for match_words.
int parse_words(parser_config_t *context, int match_only, int word_limit,
                int32_t unmatched) {
    parser_results_t top;
    reset(context, &top, match_only);
    if (context->word_count == 1) {
        // Stopped at the terminator word: no word of an earlier line.
        context->status = PARSER_SUCCESS;
        context->stop_index = 0;
        context->stop_offset = 0;
        context->word = kEndOfLine;
        return PARSER_SUCCESS;
    }
    clear_dynamic_answers(context);
    context->results = &top;
    context->node = root_of(context->tree);
    context->word_index = 0;
    context->word_limit = word_limit;
    int32_t crumbs_at_stop = 0;
    bool success = base_trace(1)
                       ? match_words_traced(context, match_only, unmatched,
                                            &crumbs_at_stop)
                       : match_words<false>(context, match_only, unmatched,
                                            &crumbs_at_stop);
    end_parse(context, &top, match_only);
    context->breadcrumb_store.count = crumbs_at_stop;
    // The word is this parse's only when it examined one.  A line that
    // ended in success keeps its error text as it was.
    if (context->word_count > 1 && context->word[0] == '\r') {
        context->word = kEndOfLine;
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

}  // namespace

// Matches the tokenised words against the grammar one after another.  In
// the results mode every chosen node stores its result and the action runs
// at the end of the line; whatever the outcome, nothing allocated by the
// parse survives it except, in the match-only mode, the generated subtrees.
// Afterwards the breadcrumbs are those left by the words before stop_index.
int parser_parse_words(parser_config_t *context, int match_only,
                       int word_limit) {
    return parse_words(context, match_only, word_limit, -1);
}

int engine_parse_before_last_word(parser_config_t *context) {
    return parse_words(context, 1, 0, context->word_count - 2);
}

namespace {

// The second attempt of a line that failed in the alternate syntax: the
// ordinary syntax against the second grammar.  Seldom taken, so built for
// size, off the way of the first attempt.
__attribute__((cold, noinline)) int retry_in_ordinary_syntax(
    const char *line, parser_config_t *context, int match_only) {
    bool refused = false;
    const parser_tree_t *tree = context->tree;
    context->alt_syntax = 0;
    context->tree = context->alt_tree;
    context->alt_tree = tree;
    int status = tokenize_and_parse(line, context, match_only, &refused);
    context->alt_tree = context->tree;
    context->tree = tree;
    context->alt_syntax = 1;
    return status;
}

}  // namespace

// A line that fails in the alternate syntax is tried once more in the
// ordinary syntax against the second grammar; the context then describes
// that second attempt.
int parser_parse_string(const char *line, parser_config_t *context,
                        int match_only) {
    bool refused = false;
    int status = tokenize_and_parse(line, context, match_only, &refused);
    if (refused || status == PARSER_SUCCESS || context->alt_syntax != 1)
        return status;
    return retry_in_ordinary_syntax(line, context, match_only);
}
