// The filter grammar, built from the library's own node types: a lone "|"
// and a filter (include, exclude or begin with an expression, or count),
// again and again.  Its end node compiles the filters of a parsed line onto
// the pager.
// May call: the node types' operations, the filter stage, the output
// services and the engine's quoting rule.

#include <string.h>

#include "cliparse.h"
#include "engine/engine_private.h"
#include "nodes/nodes_private.h"
#include "pager/pager_private.h"

namespace {

// Node types of this grammar's own table (the keyword keeps the number the
// library knows).
constexpr uint32_t kWordType = 2;   // any word of the command before "|"
constexpr uint32_t kRegexType = 3;  // a string shown as <regex>
constexpr uint32_t kEndType = 5;    // end of line: compiles the filters

bool is_pipe(const char *word) { return strcmp(word, "|") == 0; }

int parse_word(const char *word, const parser_node_t * /*node*/,
               parser_config_t * /*context*/, parser_results_t * /*results*/,
               int *match) {
    bool taken = word[0] != '\r' && !is_pipe(word);
    *match = taken ? PARSER_MATCH_EXACT : PARSER_MATCH_NONE;
    return taken ? 1 : 0;
}

const char *expand_word(const char * /*word*/, const parser_node_t * /*node*/,
                        parser_config_t * /*context*/, int *match) {
    *match = PARSER_MATCH_NONE;
    return nullptr;
}

void help_word(const parser_node_t * /*node*/, parser_config_t * /*context*/) {}

void debug_word(const parser_node_t * /*node*/) {
    parser_printf("NODE: Command word\n");
}

void help_regex(const parser_node_t *node, parser_config_t *context) {
    parser_display_help_text("<regex>", 0, node->help, context);
}

// The filters of the results block, in the order typed: each keyword entry
// carries its kind, followed by its expression's string entry.
bool compile_filters(parser_config_t *context, parser_results_t *results) {
    auto *parse = reinterpret_cast<PagerFilterParse *>(context);
    for (uint32_t i = 0; i < results->count; i++) {
        const parser_result_t &entry = results->entries[i];
        if (entry.kind != PARSER_VALUE_KEYWORD)
            continue;
        int kind = static_cast<int>(entry.value.u64);
        const char *expression = nullptr;
        if (kind != kPagerFilterCount && i + 1 < results->count) {
            expression = results->entries[++i].value.string;
            // A bad expression is marked where it stands.
            context->stop_offset =
                static_cast<int32_t>(expression - context->buffer);
        }
        if (!pager_add_filter(parse->pager, context, kind, expression))
            return false;
    }
    return true;
}

int parse_end(const char *word, const parser_node_t * /*node*/,
              parser_config_t *context, parser_results_t *results, int *match) {
    bool taken = word[0] == '\r';
    *match = taken ? PARSER_MATCH_EXACT : PARSER_MATCH_NONE;
    if (!taken)
        return 0;
    return results == nullptr || compile_filters(context, results) ? 1 : 0;
}

// A built-in type's row with its help of this grammar's own, or with its
// probe and results call, which store no entry (so no clean-up: a null
// one needs no relocation).
constexpr parser_node_ops_t with_help(NodesType type,
                                      parser_display_help_fn *help) {
    parser_node_ops_t row = nodes_rows[type];
    row.display_help = help;
    return row;
}
constexpr parser_node_ops_t storing_nothing(NodesType type,
                                            parser_parse_fn *parse) {
    parser_node_ops_t row = nodes_rows[type];
    row.parse = parse;
    row.cleanup = nullptr;
    return row;
}

const parser_node_ops_t kFilterOps[] = {
    {},
    {},
    {parse_word, expand_word, help_word, debug_word, nullptr},
    with_help(nodes_type_string, help_regex),
    {},
    storing_nothing(nodes_type_end_of_line, parse_end),
    {},
    {},
    {},
    nodes_rows[nodes_type_keyword],
};

constexpr uint32_t kKeyword = PARSER_NODE_KEYWORD;

// A keyword that leaves its filter kind as its result (none for "|").
constexpr parser_keyword_node_t keyword(const char *text,
                                        const parser_node_t *next,
                                        const parser_node_t *alternative,
                                        const char *help, int kind) {
    parser_keyword_node_t node{};
    node.node = {kKeyword, next, alternative, help, 0};
    node.keyword = text;
    node.save_result = kind != 0 ? 1 : 0;
    node.result_value.u64 = static_cast<uint64_t>(kind);
    return node;
}

extern const parser_keyword_node_t kPipe;

constexpr parser_node_t kEndAlone{kEndType, nullptr, nullptr, nullptr, 0};
constexpr parser_node_t kEnd{kEndType, nullptr, &kPipe.node, nullptr, 0};
constexpr parser_node_t kRegex{kRegexType, &kEnd, nullptr,
                               "Regular expression (POSIX extended)", 0};
constexpr parser_keyword_node_t kCount =
    keyword("count", &kEndAlone, nullptr, "Count the lines of the output",
            kPagerFilterCount);
constexpr parser_keyword_node_t kBegin =
    keyword("begin", &kRegex, &kCount.node, "Begin with the line that matches",
            kPagerFilterBegin);
constexpr parser_keyword_node_t kExclude =
    keyword("exclude", &kRegex, &kBegin.node, "Exclude lines that match",
            kPagerFilterExclude);
constexpr parser_keyword_node_t kInclude =
    keyword("include", &kRegex, &kExclude.node, "Include lines that match",
            kPagerFilterInclude);
constexpr parser_keyword_node_t kPipe =
    keyword("|", &kInclude.node, nullptr, kPagerPipeHelp, 0);

// The command's words, then the first "|".
extern const parser_node_t kWord;
constexpr parser_keyword_node_t kLinePipe =
    keyword("|", &kInclude.node, &kWord, kPagerPipeHelp, 0);
constexpr parser_node_t kWord{kWordType, &kLinePipe.node, nullptr, nullptr, 0};

}  // namespace

const parser_tree_t pager_line_tree{&kLinePipe.node, kFilterOps};
const parser_tree_t pager_filter_tree{&kPipe.node, kFilterOps};

int pager_pipe_word(const parser_config_t *context, const char *raw) {
    // The last word is the terminator.  A "|" with a quote in its word (a
    // quoted "|", or one followed by an empty pair of quotes) is text, as
    // the editor's key hook reads it.
    for (int i = 0; i + 1 < context->word_count; i++) {
        const char *typed = raw + context->word_offsets[i];
        if (is_pipe(context->words[i]) && typed[0] == '|' &&
            typed[1] != engine_quote)
            return i;
    }
    return -1;
}
