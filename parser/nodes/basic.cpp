// The keyword, string, boolean and end-of-line node types.
// May call: the engine's results API and the output services.

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "cliparse.h"
#include "nodes/keyword_rule.h"
#include "nodes/nodes_private.h"

namespace {

const char kTrueDefault[] = "on";
const char kFalseDefault[] = "off";

// Fills the entry the engine prepared after the last one; a full block
// keeps its 20 entries and the word is still accepted.
void append_basic_result(parser_results_t *results, uint32_t kind,
                         parser_value_t value) {
    parser_result_t *entry = nodes_append_entry(results, kind);
    if (entry != nullptr)
        entry->value = value;
}

// A boolean's texts take their abbreviations as a keyword that keeps case
// takes its own.
bool basic_is_prefix(const char *word, const char *text) {
    return nodes_keyword_rest(word, text, false) != nullptr;
}

bool basic_is_end_of_line(const char *word) { return word[0] == '\r'; }

const parser_boolean_node_t *basic_boolean(const parser_node_t *node) {
    return reinterpret_cast<const parser_boolean_node_t *>(node);
}

const char *basic_true_text(const parser_node_t *node) {
    const char *text = basic_boolean(node)->true_text;
    return text != nullptr ? text : kTrueDefault;
}

const char *basic_false_text(const parser_node_t *node) {
    const char *text = basic_boolean(node)->false_text;
    return text != nullptr ? text : kFalseDefault;
}

// The one text of a boolean node that the word agrees with, or null when it
// agrees with both or neither; *value is 1 for the true text.
const char *basic_boolean_choice(const char *word, const parser_node_t *node,
                                 uint32_t *value) {
    bool is_true = basic_is_prefix(word, basic_true_text(node));
    bool is_false = basic_is_prefix(word, basic_false_text(node));
    if (is_true == is_false)
        return nullptr;
    *value = is_true ? 1 : 0;
    return is_true ? basic_true_text(node) : basic_false_text(node);
}

}  // namespace

namespace {

// The keyword's answer from where its text goes on after the word (null:
// it refuses the word).
int basic_keyword_answer(const parser_keyword_node_t *kw, const char *rest,
                         parser_results_t *results, int *match) {
    *match = nodes_keyword_match(rest);
    if (rest == nullptr)
        return 0;
    if (results != nullptr && results->count < PARSER_MAX_RESULTS &&
        nodes_keyword_entry(kw, &results->entries[results->count]))
        results->count++;
    return 1;
}

// The rest of a probe whose bytes the locale must judge.
__attribute__((noinline)) int basic_keyword_folded(
    const parser_keyword_node_t *kw, const char *word, const char *text,
    parser_results_t *results, int *match) {
    return basic_keyword_answer(kw, nodes_keyword_folded_rest(word, text),
                                results, match);
}

}  // namespace

// The keyword rule (keyword_rule.h), its answer made where the comparison
// ends, so that the usual one (a first byte that differs in any case)
// saves no register and calls nothing.
int parser_sub_parse_keyword(const char *word, const parser_node_t *node,
                             parser_config_t * /*context*/,
                             parser_results_t *results, int *match) {
    const parser_keyword_node_t *kw = nodes_keyword_of(node);
    size_t at = 0;
    switch (nodes_keyword_compare(
        word, kw->keyword, [kw] { return kw->ignore_case != 0; }, &at)) {
    case NodesKeywordVerdict::refuses:
        *match = PARSER_MATCH_NONE;
        return 0;
    case NodesKeywordVerdict::locale:
        return basic_keyword_folded(kw, word + at, kw->keyword + at, results,
                                    match);
    default:
        return basic_keyword_answer(kw, kw->keyword + at, results, match);
    }
}

const char *parser_sub_expand_keyword(const char *word,
                                      const parser_node_t *node,
                                      parser_config_t * /*context*/,
                                      int *match) {
    const parser_keyword_node_t *kw = nodes_keyword_of(node);
    if (kw->hidden != 0 || nodes_keyword_rest(word, kw) == nullptr) {
        *match = PARSER_MATCH_NONE;
        return nullptr;
    }
    *match = PARSER_MATCH_EXACT;
    return kw->keyword;
}

void parser_sub_display_help_keyword(const parser_node_t *node,
                                     parser_config_t *context) {
    const parser_keyword_node_t *kw = nodes_keyword_of(node);
    if (kw->hidden == 0)
        parser_display_help_text(kw->keyword, 0, nodes_help_text(node),
                                 context);
}

void parser_sub_display_debug_keyword(const parser_node_t *node) {
    parser_printf("NODE: Keyword %s\n", nodes_keyword_of(node)->keyword);
}

int parser_sub_parse_string(const char *word, const parser_node_t * /*node*/,
                            parser_config_t * /*context*/,
                            parser_results_t *results, int *match) {
    if (basic_is_end_of_line(word)) {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    if (results == nullptr) {
        *match = PARSER_MATCH_PARTIAL;
        return 1;
    }
    parser_value_t value{};
    value.string = word;
    append_basic_result(results, PARSER_VALUE_STRING, value);
    return 1;
}

const char *parser_sub_expand_string(const char * /*word*/,
                                     const parser_node_t * /*node*/,
                                     parser_config_t * /*context*/,
                                     int *match) {
    *match = PARSER_MATCH_PARTIAL;
    return nullptr;
}

void parser_sub_display_help_string(const parser_node_t *node,
                                    parser_config_t *context) {
    parser_display_help_text("<word>", 0, nodes_help_text(node), context);
}

void parser_sub_display_debug_string(const parser_node_t * /*node*/) {
    parser_printf("NODE: String\n");
}

// An abbreviation of exactly one of the two texts is an exact match.
int parser_sub_parse_boolean(const char *word, const parser_node_t *node,
                             parser_config_t * /*context*/,
                             parser_results_t *results, int *match) {
    uint32_t truth = 0;
    if (basic_boolean_choice(word, node, &truth) == nullptr) {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = PARSER_MATCH_EXACT;
    if (results != nullptr) {
        parser_value_t value{};
        value.u32 = truth;
        append_basic_result(results, PARSER_VALUE_BOOLEAN, value);
    }
    return 1;
}

const char *parser_sub_expand_boolean(const char *word,
                                      const parser_node_t *node,
                                      parser_config_t * /*context*/,
                                      int *match) {
    uint32_t truth = 0;
    const char *text = basic_boolean_choice(word, node, &truth);
    *match = text != nullptr ? PARSER_MATCH_EXACT : PARSER_MATCH_NONE;
    return text;
}

void parser_sub_display_help_boolean(const parser_node_t *node,
                                     parser_config_t *context) {
    parser_display_help_text(basic_true_text(node), 0, nodes_help_text(node),
                             context);
    parser_display_help_text(basic_false_text(node), 0, nodes_help_text(node),
                             context);
}

void parser_sub_display_debug_boolean(const parser_node_t *node) {
    parser_printf("NODE: Boolean true=%s, false=%s\n", basic_true_text(node),
                  basic_false_text(node));
}

// The results call starts the output line and runs the command's action
// while the results block is still valid.
int parser_sub_parse_end_of_line(const char *word, const parser_node_t *node,
                                 parser_config_t *context,
                                 parser_results_t *results, int *match) {
    if (!basic_is_end_of_line(word)) {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = PARSER_MATCH_EXACT;
    if (results != nullptr) {
        const parser_end_of_line_node_t *eol =
            reinterpret_cast<const parser_end_of_line_node_t *>(node);
        parser_putchar('\n');
        if (eol->action != nullptr)
            eol->action(context, results, eol->action_arg);
    }
    return 1;
}

const char *parser_sub_expand_end_of_line(const char * /*word*/,
                                          const parser_node_t * /*node*/,
                                          parser_config_t * /*context*/,
                                          int *match) {
    *match = PARSER_MATCH_PARTIAL;
    return nullptr;
}

void parser_sub_display_help_end_of_line(const parser_node_t * /*node*/,
                                         parser_config_t *context) {
    parser_display_help_text(
        base_router_help ? base_router_eol : "<carriage return>", 0,
        "Completes command", context);
}

void parser_sub_display_debug_end_of_line(const parser_node_t * /*node*/) {
    parser_printf("NODE: End of line\n");
}
