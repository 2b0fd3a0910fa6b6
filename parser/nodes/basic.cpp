// The keyword, string, boolean and end-of-line node types.
// May call: the engine's results API and the output services.

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "cliparse.h"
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

// Whether two different characters can be the same letter: only an ASCII
// case pair, or a pair with a byte above ASCII, may be (two other ASCII
// characters never are, in any locale).
bool basic_may_be_same_letter(unsigned char a, unsigned char b) {
    if ((a | b) >= 0x80)
        return true;
    if ((a ^ b) != 0x20)  // an ASCII case pair differs in that bit alone
        return false;
    unsigned char lower = static_cast<unsigned char>(a | 0x20);
    return lower >= 'a' && lower <= 'z';
}

// The rest of a comparison without letter case, from the first pair that
// differs; the locale decides each pair that may be the same letter (a
// Turkish 'I' is no 'i').  Out of line: most probes never get here.
__attribute__((noinline)) const char *basic_folded_rest(const char *word,
                                                        const char *text) {
    for (; *word != '\0'; word++, text++) {
        auto a = static_cast<unsigned char>(*word);
        auto b = static_cast<unsigned char>(*text);
        if (a == b)
            continue;
        if (b == '\0' || !basic_may_be_same_letter(a, b) ||
            tolower(a) != tolower(b))
            return nullptr;
    }
    return text;
}

// Where the text goes on after the word when the word is a prefix of it
// (the empty word and the whole text included), compared with or without
// letter case; null when it is not.  One pass, no length taken first: this
// is the probe every keyword of a level answers for every word, and most
// answers are a first character that differs in any case.
const char *basic_prefix_rest(const char *word, const char *text,
                              bool ignore_case) {
    for (; *word != '\0'; word++, text++) {
        if (*word == *text)
            continue;
        if (!basic_may_be_same_letter(static_cast<unsigned char>(*word),
                                      static_cast<unsigned char>(*text)) ||
            !ignore_case)
            return nullptr;
        return basic_folded_rest(word, text);
    }
    return text;
}

bool basic_is_prefix(const char *word, const char *text, bool ignore_case) {
    return basic_prefix_rest(word, text, ignore_case) != nullptr;
}

bool basic_is_end_of_line(const char *word) { return word[0] == '\r'; }

const parser_keyword_node_t *basic_keyword(const parser_node_t *node) {
    return reinterpret_cast<const parser_keyword_node_t *>(node);
}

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
    bool is_true = basic_is_prefix(word, basic_true_text(node), false);
    bool is_false = basic_is_prefix(word, basic_false_text(node), false);
    if (is_true == is_false)
        return nullptr;
    *value = is_true ? 1 : 0;
    return is_true ? basic_true_text(node) : basic_false_text(node);
}

}  // namespace

namespace {

// The keyword's answer once the word was found to be a prefix of its text,
// `rest` being where the text goes on after the word.
int basic_keyword_answer(const parser_keyword_node_t *kw, const char *rest,
                         parser_results_t *results, int *match) {
    if (rest == nullptr) {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = *rest == '\0' ? PARSER_MATCH_EXACT : PARSER_MATCH_PARTIAL;
    if (results != nullptr && kw->save_result != 0)
        append_basic_result(results, PARSER_VALUE_KEYWORD, kw->result_value);
    return 1;
}

// The rest of a probe whose characters differ in case somewhere.
__attribute__((noinline)) int basic_keyword_folded(
    const parser_keyword_node_t *kw, const char *word, const char *text,
    parser_results_t *results, int *match) {
    return basic_keyword_answer(kw, basic_folded_rest(word, text), results,
                                match);
}

// Where the keyword's text goes on after the word, from a pair of bytes on
// that differ but may be the same letter; null when it does not take it.
__attribute__((noinline)) const char *basic_keyword_folded_rest(
    const parser_keyword_node_t *kw, const char *word, const char *text) {
    return kw->ignore_case != 0 ? basic_folded_rest(word, text) : nullptr;
}

// The answer from the first pair of bytes that differ.  The end of the
// text (a NUL) is never the same letter.  Inlined, it reads the text byte
// again, so that the matching loop compares it from memory.
inline int basic_keyword_mismatch(const parser_keyword_node_t *kw,
                                  const char *word, const char *text,
                                  parser_results_t *results, int *match) {
    asm("" ::: "memory");
    if (!basic_may_be_same_letter(static_cast<unsigned char>(*word),
                                  static_cast<unsigned char>(*text)) ||
        kw->ignore_case == 0) {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    return basic_keyword_folded(kw, word, text, results, match);
}

}  // namespace

// The comparison is basic_prefix_rest's, spelled out so that the usual
// answer (a first character that differs in any case) saves no register
// and calls nothing.
int parser_sub_parse_keyword(const char *word, const parser_node_t *node,
                             parser_config_t * /*context*/,
                             parser_results_t *results, int *match) {
    const parser_keyword_node_t *kw = basic_keyword(node);
    const char *text = kw->keyword;
    // The matched bytes: one index for both strings, and each text byte
    // compared from memory (six instructions a byte).
    size_t i = 0;
    for (char w = word[0]; w != '\0'; w = word[++i]) {
        if (w == text[i])
            continue;
        return basic_keyword_mismatch(kw, word + i, text + i, results, match);
    }
    return basic_keyword_answer(kw, text + i, results, match);
}

const char *parser_sub_expand_keyword(const char *word,
                                      const parser_node_t *node,
                                      parser_config_t * /*context*/,
                                      int *match) {
    const parser_keyword_node_t *kw = basic_keyword(node);
    if (kw->hidden != 0 ||
        !basic_is_prefix(word, kw->keyword, kw->ignore_case != 0)) {
        *match = PARSER_MATCH_NONE;
        return nullptr;
    }
    *match = PARSER_MATCH_EXACT;
    return kw->keyword;
}

void parser_sub_display_help_keyword(const parser_node_t *node,
                                     parser_config_t *context) {
    const parser_keyword_node_t *kw = basic_keyword(node);
    if (kw->hidden == 0)
        parser_display_help_text(kw->keyword, 0, nodes_help_text(node),
                                 context);
}

void parser_sub_display_debug_keyword(const parser_node_t *node) {
    parser_printf("NODE: Keyword %s\n", basic_keyword(node)->keyword);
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
    parser_display_help_text("<carriage return>", 0, "Completes command",
                             context);
}

void parser_sub_display_debug_end_of_line(const parser_node_t * /*node*/) {
    parser_printf("NODE: End of line\n");
}

namespace {

const char *basic_keyword_text(const parser_node_t *node) {
    return basic_keyword(node)->keyword;
}

int basic_keyword_ignores_case(const parser_node_t *node) {
    return basic_keyword(node)->ignore_case;
}

// Where the keyword's text goes on after the word, whose first byte it
// shares; null when it does not take it.  The bytes compared as the
// probe compares them.
inline const char *basic_rest_after_first(const parser_keyword_node_t *kw,
                                          const char *word) {
    const char *text = kw->keyword;
    size_t i = 1;
    for (char w = word[1]; w != '\0'; w = word[++i]) {
        if (w == text[i])
            continue;
        asm("" ::: "memory");  // read the pair again: see the probe
        if (engine_never_same(static_cast<unsigned char>(text[i]),
                              static_cast<unsigned char>(word[i])))
            return nullptr;
        return basic_keyword_folded_rest(kw, word + i, text + i);
    }
    return text + i;
}

// Where the keyword's text goes on after the word (null: it does not take
// it), the word's first byte being `first`.  Most keywords of a wide level
// differ from the word at its first byte, or a little after it, and are
// refused without the locale.
inline const char *basic_rest_in_pass(const parser_keyword_node_t *kw,
                                      const char *word, unsigned char first) {
    auto text_first = static_cast<unsigned char>(kw->keyword[0]);
    if (text_first == first)
        return basic_rest_after_first(kw, word);
    if (engine_never_same(text_first, first))
        return nullptr;
    return basic_keyword_folded_rest(kw, word, kw->keyword);
}

// The search's pass over keywords: every node it passes over would have
// answered no match to a probe.  A keyword it stops at takes the word, and
// *match says how; at any other node *match is 0 and the node is probed.
// The privilege is tested only for a keyword that takes the word.
const parser_node_t *basic_first_to_probe(const char *word,
                                          const parser_node_t *node,
                                          const parser_node_ops_t *ops,
                                          int32_t level, int *match) {
    *match = 0;
    auto first = static_cast<unsigned char>(word[0]);
    if (first == '\0' || ops[node->type].parse != parser_sub_parse_keyword)
        return node;  // every keyword takes the empty word
    const uint32_t keyword_type = node->type;
    for (; node != nullptr; node = node->alternative) {
        if (node->type != keyword_type &&
            ops[node->type].parse != parser_sub_parse_keyword)
            return node;
        const char *rest = basic_rest_in_pass(basic_keyword(node), word, first);
        if (rest != nullptr && node->level <= level) {
            *match = *rest == '\0' ? PARSER_MATCH_EXACT : PARSER_MATCH_PARTIAL;
            return node;
        }
    }
    return nullptr;
}

// The expansion walks' pass: every keyword it passes over would have
// expanded the word to nothing, as parser_sub_expand_keyword decides.
const parser_node_t *basic_first_to_expand(const char *word,
                                           const parser_node_t *node,
                                           const parser_node_ops_t *ops,
                                           int32_t level, int *refused,
                                           int *match) {
    *match = 0;
    auto first = static_cast<unsigned char>(word[0]);
    if (first == '\0' || ops[node->type].expand != parser_sub_expand_keyword)
        return node;  // every visible keyword expands the empty word
    const uint32_t keyword_type = node->type;
    for (; node != nullptr; node = node->alternative) {
        if (node->type != keyword_type &&
            ops[node->type].expand != parser_sub_expand_keyword)
            return node;
        if (node->level > level)
            continue;  // invisible: neither visited nor counted
        const parser_keyword_node_t *kw = basic_keyword(node);
        auto text_first = static_cast<unsigned char>(kw->keyword[0]);
        bool takes =
            kw->hidden == 0 &&
            (text_first == first || !engine_never_same(text_first, first)) &&
            basic_is_prefix(word, kw->keyword, kw->ignore_case != 0);
        if (takes) {
            *match = PARSER_MATCH_EXACT;
            return node;
        }
        ++*refused;
    }
    return nullptr;
}

}  // namespace

const engine_keyword_kind nodes_keyword_kind = {
    parser_sub_parse_keyword, basic_keyword_text, basic_keyword_ignores_case,
    basic_first_to_probe, basic_first_to_expand};

int parser_index_tree(const parser_tree_t *tree, int on) {
    return engine_index_tree(tree, on);
}
