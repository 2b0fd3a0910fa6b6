// Node types: the five operations of each built-in node type and the
// generated subtrees.
#include "cliparse.h"
#include "parser_private.h"

/* ------------------------------------------------------------------------
 * Keyword, string, boolean and end-of-line nodes
 * ------------------------------------------------------------------------ */

#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

// These defaults stand in for a boolean node whose own text is null. They share their first
// letter, so with both in use "o" agrees with both and is refused, while "on" and "of" are the
// shortest words that decide.
const char kTrueDefault[] = "on";
const char kFalseDefault[] = "off";

// Fills the entry the engine prepared after the last one; a full block
// keeps its 20 entries and the word is still accepted.
void append_basic_result(parser_results_t *results, uint32_t kind,
                         parser_value_t value) {
    if (results->count >= PARSER_MAX_RESULTS)
        return;
    // The slot at index count is filled first and counted last. Just kind and value are written
    // here, so whatever else the entry already holds stays, such as the node pointer that
    // parser_sub_cleanup_dyn_subtree reads later.
    parser_result_t &entry = results->entries[results->count];
    entry.kind = kind;
    entry.value = value;
    results->count++;
}

// Gives the help table an empty text in place of null, because parser_display_help_text measures
// and copies the text with strlen and memcpy while it collects lines.
const char *basic_help_text(const parser_node_t *node) {
    return node->help != nullptr ? node->help : "";
}

// The word is a prefix of the text (the empty word and the whole text
// included), compared with or without letter case.
bool basic_is_prefix(const char *word, const char *text, bool ignore_case) {
    // Comparing just the word's own length makes this a prefix test. "sho" against "show" compares
    // three characters and agrees; "shows" compares five, meets the terminator of "show" in the
    // fifth place and fails, so a word longer than the text is refused without reading past its
    // end.
    size_t n = strlen(word);
    return ignore_case ? strncasecmp(word, text, n) == 0
                       : strncmp(word, text, n) == 0;
}

// The end of the line reaches the nodes as a word that starts with a carriage return. Only the
// first character counts, and the empty word is not an end of line.
bool basic_is_end_of_line(const char *word) { return word[0] == '\r'; }

// The cast relies on the common node record being the first member of the keyword record.
// parser_construct_dyn_subtree depends on the same layout when it links keywords through the
// address of their node member. The caller must already know the node's type, as nothing is
// checked here.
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
    // Both texts are tried with letter case respected. With the defaults, "of" agrees with "off"
    // alone and gives 0, "ON" agrees with neither, and the empty word agrees with both.
    bool is_true = basic_is_prefix(word, basic_true_text(node), false);
    bool is_false = basic_is_prefix(word, basic_false_text(node), false);
    // Equal answers mean both or neither, and *value is then left untouched. If one text is a
    // prefix of the other, as with "no" and "none", the shorter one can't be chosen: "no" agrees
    // with both, and "non" is the first word that decides.
    if (is_true == is_false)
        return nullptr;
    *value = is_true ? 1 : 0;
    return is_true ? basic_true_text(node) : basic_false_text(node);
}

}  // namespace

// Serves both the probe, where results is null, and the results call, with the same verdict in
// each. The hidden flag is not looked at, so a hidden keyword is still accepted when typed; it is
// missing just from completion and help.
int parser_sub_parse_keyword(const char *word, const parser_node_t *node,
                             parser_config_t * /*context*/,
                             parser_results_t *results, int *match) {
    const parser_keyword_node_t *kw = basic_keyword(node);
    // Once the prefix test has passed, the word is no longer than the keyword, so the index below
    // stays within the text. For "show", the word "sho" finds 'w' at index 3 and is partial, while
    // "show" finds the terminator at index 4 and is exact.
    if (!basic_is_prefix(word, kw->keyword, kw->ignore_case != 0)) {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = kw->keyword[strlen(word)] == '\0' ? PARSER_MATCH_EXACT
                                               : PARSER_MATCH_PARTIAL;
    // A keyword without save_result is accepted but takes no entry. Positions in the results block
    // therefore count saved words, not typed words, and changing this flag in a grammar shifts the
    // entries that an action reads after it.
    if (results != nullptr && kw->save_result != 0)
        append_basic_result(results, PARSER_VALUE_KEYWORD, kw->result_value);
    return 1;
}

// Unlike the parse operation, this answers exact for an abbreviation too: "sh" gives "show" with
// an exact match. That is what puts abbreviated keywords into the listing when
// parser_display_expansions runs without partial matches, as it does after an ambiguous word.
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
        parser_display_help_text(kw->keyword, 0, basic_help_text(node),
                                 context);
}

void parser_sub_display_debug_keyword(const parser_node_t *node) {
    parser_printf("NODE: Keyword %s\n", basic_keyword(node)->keyword);
}

// Nothing to release: the entry holds a copy of the node's result value, and the parse operation
// allocates nothing.
void parser_sub_cleanup_keyword(parser_result_t * /*entry*/,
                                parser_config_t * /*context*/) {}

int parser_sub_parse_string(const char *word, const parser_node_t * /*node*/,
                            parser_config_t * /*context*/,
                            parser_results_t *results, int *match) {
    // A string node takes any word except the end of the line. Without this test it would swallow
    // the carriage return that the end-of-line node has to see.
    if (basic_is_end_of_line(word)) {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    // The probe reports a partial match however complete the word looks, since a free string has
    // no text that it could equal.
    if (results == nullptr) {
        *match = PARSER_MATCH_PARTIAL;
        return 1;
    }
    parser_value_t value{};
    // The entry keeps the pointer and not a copy of the text, so it is usable only as long as the
    // buffer behind the word. An action that needs the string later has to copy it.
    value.string = word;
    append_basic_result(results, PARSER_VALUE_STRING, value);
    return 1;
}

// Offers no text to complete, and the partial answer means that the listing shows this node only
// when partial matches are included. The word is not examined, so the answer is the same for the
// empty word.
const char *parser_sub_expand_string(const char * /*word*/,
                                     const parser_node_t * /*node*/,
                                     parser_config_t * /*context*/,
                                     int *match) {
    *match = PARSER_MATCH_PARTIAL;
    return nullptr;
}

void parser_sub_display_help_string(const parser_node_t *node,
                                    parser_config_t *context) {
    // While lines are being collected, they are sorted by byte value, and '<' comes before the
    // letters. Placeholders such as this one therefore stand above keywords that begin with a
    // letter.
    parser_display_help_text("<word>", 0, basic_help_text(node), context);
}

void parser_sub_display_debug_string(const parser_node_t * /*node*/) {
    parser_printf("NODE: String\n");
}

void parser_sub_cleanup_string(parser_result_t * /*entry*/,
                               parser_config_t * /*context*/) {}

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

// Uses the same choice as the parse operation, so a word can be completed exactly when it would be
// accepted: "of" completes to "off", and "o" to nothing. The truth value is needed just for the
// call and is dropped.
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
    // Each text gets a line of its own with the same help. In a collected table they are placed by
    // spelling and not by this order, so the default "off" comes out above "on".
    parser_display_help_text(basic_true_text(node), 0, basic_help_text(node),
                             context);
    parser_display_help_text(basic_false_text(node), 0, basic_help_text(node),
                             context);
}

void parser_sub_display_debug_boolean(const parser_node_t *node) {
    parser_printf("NODE: Boolean true=%s, false=%s\n", basic_true_text(node),
                  basic_false_text(node));
}

void parser_sub_cleanup_boolean(parser_result_t * /*entry*/,
                                parser_config_t * /*context*/) {}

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
    // Nothing is printed or run during a probe, so trying this node against a word has no side
    // effects. Moving the action out of this branch would run the command while the parser is
    // still choosing between nodes.
    if (results != nullptr) {
        const parser_end_of_line_node_t *eol =
            reinterpret_cast<const parser_end_of_line_node_t *>(node);
        parser_putchar('\n');
        // A node without an action still completes the line. The action runs inside the parse, and
        // what it does has no influence on the return value, which stays 1.
        if (eol->action != nullptr)
            eol->action(context, results, eol->action_arg);
    }
    return 1;
}

// The word is ignored and the answer is partial, so "<carriage return>" appears in an expansion
// listing only when partial matches are asked for.
const char *parser_sub_expand_end_of_line(const char * /*word*/,
                                          const parser_node_t * /*node*/,
                                          parser_config_t * /*context*/,
                                          int *match) {
    *match = PARSER_MATCH_PARTIAL;
    return nullptr;
}

void parser_sub_display_help_end_of_line(const parser_node_t * /*node*/,
                                         parser_config_t *context) {
    // The text is fixed, and a help text set on the node itself is not shown.
    parser_display_help_text("<carriage return>", 0, "Completes command",
                             context);
}

void parser_sub_display_debug_end_of_line(const parser_node_t * /*node*/) {
    parser_printf("NODE: End of line\n");
}

void parser_sub_cleanup_end_of_line(parser_result_t * /*entry*/,
                                    parser_config_t * /*context*/) {}


/* ------------------------------------------------------------------------
 * Number and address nodes
 * ------------------------------------------------------------------------ */

// The C library's conversion, formatting and string functions.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {
namespace number_nodes {

// The entry the engine prepared after the last one, now counted; null when
// the block is full (the word is still accepted then).
parser_result_t *append_entry(parser_results_t *results, uint32_t kind) {
    // Checked before the slot's address is taken, so a full block is left untouched. Callers test
    // for null and skip the store but still report success, which means an accepted word can be
    // absent from the results.
    if (results->count >= PARSER_MAX_RESULTS)
        return nullptr;
    parser_result_t *entry = &results->entries[results->count];
    entry->kind = kind;
    results->count++;
    return entry;
}

// What one type contributes: its node record, value type (whose own
// comparison decides the range test: unsigned or signed), conversion,
// result entry, and its messages and lines, each with a literal format.
struct UnsignedNumber {
    using Node = parser_unsigned_number_node_t;
    using Value = uint64_t;
    static constexpr uint32_t kKind = PARSER_VALUE_UNSIGNED;
    static constexpr const char *kSyntax = "<number>";
    // Base 0 takes "10", "0x0a" and "012" as the same value, ten. strtoull also accepts a minus
    // sign and negates in unsigned arithmetic, so "-1" arrives as the largest 64-bit value and the
    // node's bounds decide about it.
    static Value convert(const char *word, char **end) {
        return strtoull(word, end, 0);
    }
    static void store(parser_value_t *value, Value v) { value->u64 = v; }
    // The casts match the arguments to %llu on platforms where uint64_t is a different type, such
    // as unsigned long. A variadic call does no such conversion by itself.
    static void report_range(parser_config_t *context, Value min, Value max) {
        parser_error(context, "Valid numbers are from %llu to %llu.\n",
                     static_cast<unsigned long long>(min),
                     static_cast<unsigned long long>(max));
    }
    static void print_debug(Value min, Value max) {
        parser_printf("NODE: Unsigned number, min=%llu, max=%llu\n",
                      static_cast<unsigned long long>(min),
                      static_cast<unsigned long long>(max));
    }
};

struct SignedNumber {
    using Node = parser_signed_number_node_t;
    using Value = int64_t;
    // Because Value is signed here, the shared range test compares with signs: with bounds of -10
    // and 10, "-5" is accepted. An unsigned comparison would see it as a huge number and refuse
    // it.
    static constexpr uint32_t kKind = PARSER_VALUE_SIGNED;
    static constexpr const char *kSyntax = "<number>";
    static Value convert(const char *word, char **end) {
        return strtoll(word, end, 0);
    }
    static void store(parser_value_t *value, Value v) { value->s64 = v; }
    // The only type that also explains the refusal in the error text.
    static void report_range(parser_config_t *context, Value min, Value max) {
        // Set before parser_error, which may call the error hook with this same context, so the
        // hook already finds the text in place.
        context->error_text = "Number out of range.";
        parser_error(context, "Valid numbers are from %lli to %lli.\n",
                     static_cast<long long>(min),
                     static_cast<long long>(max));
    }
    static void print_debug(Value min, Value max) {
        parser_printf("NODE: Signed number, min=%lli, max=%lli\n",
                      static_cast<long long>(min),
                      static_cast<long long>(max));
    }
};

struct Address {
    using Node = parser_address_node_t;
    using Value = uintptr_t;
    static constexpr uint32_t kKind = PARSER_VALUE_ADDRESS;
    static constexpr const char *kSyntax = "<address>";
    // Converted at 64 bits, then narrowed to pointer width: the bits above
    // it are dropped before the range test.  strtoul at pointer width
    // consumes exactly the same characters.
    static Value convert(const char *word, char **end) {
        // Where pointers are 32 bits wide, "0x100000010" becomes 0x10 here, and the range test
        // then judges the value 16. With 64-bit pointers the cast changes nothing.
        return static_cast<Value>(strtoull(word, end, 0));
    }
    static void store(parser_value_t *value, Value v) { value->address = v; }
    static void report_range(parser_config_t *context, Value min, Value max) {
        parser_error(context, "Valid addresses are from %p to %p.\n",
                     reinterpret_cast<void *>(min),
                     reinterpret_cast<void *>(max));
    }
    static void print_debug(Value min, Value max) {
        parser_printf("NODE: Unsigned number, min=%p, max=%p\n",
                      reinterpret_cast<void *>(min),
                      reinterpret_cast<void *>(max));
    }
};

// convert_word yields the first four outcomes, and kOutOfRange is added by judge_word alone. Code
// that calls convert_word directly, as expand does, therefore knows nothing about the node's
// range.
enum class Verdict { kAccepted, kNoWord, kNoDigits, kMalformed, kOutOfRange };

template <typename T>
const typename T::Node *record(const parser_node_t *node) {
    return reinterpret_cast<const typename T::Node *>(node);
}

// Converts the whole word with base 0 (0x hexadecimal, leading 0 octal);
// out-of-range text saturates as the platform's conversion does.
template <typename T>
Verdict convert_word(const char *word, typename T::Value *value) {
    // Here *value is not written, which is why the callers start it at zero. For every other
    // verdict it holds the result of the conversion.
    if (word == nullptr || word[0] == '\0')
        return Verdict::kNoWord;
    char *end = nullptr;
    *value = T::convert(word, &end);
    // This test has to come before the next one. For "abc" the conversion stops at the start, and
    // looking at *end first would call the word malformed when it has no digits at all. A carriage
    // return ends here too, since it is skipped as white space and no digit follows.
    if (end == word)
        return Verdict::kNoDigits;
    // Anything left after the digits refuses the whole word. "12x" stops at 'x', and "09" stops at
    // '9' because the leading zero selects octal.
    if (*end != '\0')
        return Verdict::kMalformed;
    return Verdict::kAccepted;
}

// The same verdict for the probe and the results call; bounds inclusive.
template <typename T>
Verdict judge_word(const char *word, const typename T::Node *node,
                   typename T::Value *value) {
    Verdict verdict = convert_word<T>(word, value);
    // The range is tested only for a fully converted word, so a malformed one keeps its own
    // verdict. With bounds of 1 and 10, "0x0a" is accepted and "11" is out of range; a node whose
    // min is above its max accepts nothing.
    if (verdict == Verdict::kAccepted &&
        (*value < node->min || *value > node->max))
        return Verdict::kOutOfRange;
    return verdict;
}

template <typename T>
void report_refusal(Verdict verdict, const typename T::Node *node,
                    parser_config_t *context) {
    // Reached from the results call alone, so a word that is merely tried against several nodes
    // produces no messages. An out-of-range word is answered with the node's bounds, not with the
    // value typed.
    switch (verdict) {
    case Verdict::kNoWord:
        parser_error(context, "Invalid parser setup.");
        break;
    case Verdict::kNoDigits:
        parser_error(context, "No digits found.");
        break;
    case Verdict::kMalformed:
        parser_error(context, "Malformed number.");
        break;
    case Verdict::kOutOfRange:
        T::report_range(context, node->min, node->max);
        break;
    case Verdict::kAccepted:
        break;
    }
}

// Probe: exact or none, silently.  Results call: the entry, or the reason.
template <typename T>
int parse(const char *word, const parser_node_t *node,
          parser_config_t *context, parser_results_t *results, int *match) {
    const typename T::Node *n = record<T>(node);
    typename T::Value value = 0;
    // Judged anew in each call, as the probe keeps nothing for the results call. Since both use
    // the same function and the same bounds, a word accepted by the probe is not refused later
    // unless the word or the node changes in between.
    Verdict verdict = judge_word<T>(word, n, &value);
    if (verdict != Verdict::kAccepted) {
        if (results != nullptr)
            report_refusal<T>(verdict, n, context);
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = PARSER_MATCH_EXACT;
    if (results != nullptr) {
        // The entry is already counted when its value is stored, so nothing that can fail may come
        // between the two steps.
        parser_result_t *entry = append_entry(results, T::kKind);
        if (entry != nullptr)
            T::store(&entry->value, value);
    }
    return 1;
}

// A well-formed number may belong here whatever its range; it is never
// completed.
template <typename T>
const char *expand(const char *word, int *match) {
    // The value is converted only to learn whether the word is well formed. The node is not passed
    // in, so "500" is a partial match here even where the parse operation would refuse it as too
    // large. An empty word gives no match, unlike at a string node.
    typename T::Value value = 0;
    *match = convert_word<T>(word, &value) == Verdict::kAccepted
                 ? PARSER_MATCH_PARTIAL
                 : PARSER_MATCH_NONE;
    return nullptr;
}

template <typename T>
void display_help(const parser_node_t *node, parser_config_t *context) {
    parser_display_help_text(T::kSyntax, 0, node->help, context);
}

template <typename T>
void display_debug(const parser_node_t *node) {
    T::print_debug(record<T>(node)->min, record<T>(node)->max);
}

}  // namespace number_nodes
}  // namespace

// Defines the five operations for one number type: the first argument completes the function names
// and the second picks the traits record. A new number type needs a record with the same members
// as the three above, plus one more use of this macro. Comments within the body must stay in block
// form, because a line comment would swallow the continued lines after it.
#define CLIPARSE_NUMBER_NODE_OPS(type, Traits)                               \
    int parser_sub_parse_##type(const char *word, const parser_node_t *node, \
                                parser_config_t *context,                    \
                                parser_results_t *results, int *match) {     \
        return number_nodes::parse<number_nodes::Traits>(word, node, context, \
                                                         results, match);    \
    }                                                                        \
    const char *parser_sub_expand_##type(const char *word,                   \
                                         const parser_node_t * /*node*/,     \
                                         parser_config_t * /*context*/,      \
                                         int *match) {                       \
        return number_nodes::expand<number_nodes::Traits>(word, match);      \
    }                                                                        \
    void parser_sub_display_help_##type(const parser_node_t *node,           \
                                        parser_config_t *context) {          \
        number_nodes::display_help<number_nodes::Traits>(node, context);     \
    }                                                                        \
    void parser_sub_display_debug_##type(const parser_node_t *node) {        \
        number_nodes::display_debug<number_nodes::Traits>(node);             \
    }                                                                        \
    void parser_sub_cleanup_##type(parser_result_t * /*entry*/,              \
                                   parser_config_t * /*context*/) {}

CLIPARSE_NUMBER_NODE_OPS(unsigned_number, UnsignedNumber)
CLIPARSE_NUMBER_NODE_OPS(signed_number, SignedNumber)
CLIPARSE_NUMBER_NODE_OPS(address, Address)

#undef CLIPARSE_NUMBER_NODE_OPS



/* ------------------------------------------------------------------------
 * Network address nodes
 * ------------------------------------------------------------------------ */

namespace {
namespace network_nodes {

// True when every character of the word is in the set (the empty word is).
bool only_chars_of(const char *word, const char *set) {
    // strspn gives the length of the leading run of allowed characters, so the character after
    // that run is the terminator only if the whole word is allowed. A carriage return is in none
    // of the sets used below, which keeps the end of the line from passing as an address.
    return word != nullptr && word[strspn(word, set)] == '\0';
}

// What one type contributes: the probe's character screen, the converter,
// the refusal message and the result entry.
struct IpAddress {
    using Value = uint32_t;
    static constexpr uint32_t kKind = PARSER_VALUE_IPADDRESS;
    // The flag changes the screen, the help and the message but not the conversion. A host name
    // thus passes the probe, goes to ascii_to_ipaddress like any other word and, if refused there,
    // ends with the hostname message.
    static bool allows_names(const parser_node_t *node) {
        return reinterpret_cast<const parser_ipaddress_node_t *>(node)
                   ->allow_names != 0;
    }
    // Advertising host names means every word may be one.
    static bool screen(const char *word, const parser_node_t *node) {
        if (allows_names(node))
            return word != nullptr;
        // Only the characters are judged, not the form: "10..1" passes the screen, and the results
        // call leaves the decision to the converter.
        return only_chars_of(word, "0123456789.");
    }
    static bool convert(const char *word, Value *value) {
        return ascii_to_ipaddress(word, value) != 0;
    }
    static void report(parser_config_t *context, const parser_node_t *node) {
        if (allows_names(node))
            parser_error(context, "Hostnames not supported.");
        else
            parser_error(context, "Malformed IP address.");
    }
    // The 32-bit address is widened into the 64-bit member, so the upper half of that member is
    // zero.
    static void store(parser_value_t *value, Value v) { value->u64 = v; }
};

struct IpMask {
    using Value = uint32_t;
    static constexpr uint32_t kKind = PARSER_VALUE_IPMASK;
    static bool screen(const char *word, const parser_node_t * /*node*/) {
        // Wide enough for dotted masks, plain prefix lengths such as "24" and hexadecimal such as
        // "0xffffff00". Upper-case hexadecimal digits are not in the set, so "0xFFFFFF00" is
        // turned away by the probe.
        return only_chars_of(word, "0123456789abcdefx.");
    }
    static bool convert(const char *word, Value *value) {
        return ascii_to_ipmask(word, value) != 0;
    }
    static void report(parser_config_t *context, const parser_node_t *) {
        parser_error(context, "Malformed IP mask.");
    }
    static void store(parser_value_t *value, Value v) { value->u64 = v; }
};

struct EthAddress {
    // The bytes are wrapped in a record because the shared parse function needs one type that it
    // can clear, pass by address to the converter and hand on to store; a bare array could not be
    // passed by value or reference in the same uniform way.
    struct Value {
        uint8_t bytes[6];
    };
    static constexpr uint32_t kKind = PARSER_VALUE_ETHADDRESS;
    static bool screen(const char *word, const parser_node_t * /*node*/) {
        return only_chars_of(word, "0123456789abcdefABCDEF:");
    }
    static bool convert(const char *word, Value *value) {
        return ascii_to_ethaddress(word, value->bytes) != 0;
    }
    static void report(parser_config_t *context, const parser_node_t *) {
        parser_error(context, "Malformed Ethernet address.");
    }
    // Six bytes in typed order; the last two bytes of the value are left.
    static void store(parser_value_t *value, const Value &v) {
        memcpy(value->bytes, v.bytes, sizeof v.bytes);
    }
};

// Probe: a partial match on the characters alone.  Results call: the real
// conversion, with its one message when it fails.
template <typename T>
int parse(const char *word, const parser_node_t *node,
          parser_config_t *context, parser_results_t *results, int *match) {
    // Here the probe and the results call can disagree, unlike at number nodes: the probe looks at
    // characters and never converts. A word chosen on a partial match may therefore still be
    // refused below, and that is when the user sees the reason.
    if (results == nullptr) {
        bool plausible = T::screen(word, node);
        *match = plausible ? PARSER_MATCH_PARTIAL : PARSER_MATCH_NONE;
        return plausible ? 1 : 0;
    }
    typename T::Value value{};
    // The conversion comes before an entry is taken, so a refused word leaves the results block as
    // it was.
    if (!T::convert(word, &value)) {
        T::report(context, node);
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = PARSER_MATCH_EXACT;
    parser_result_t *entry = number_nodes::append_entry(results, T::kKind);
    if (entry != nullptr)
        T::store(&entry->value, value);
    return 1;
}

// An address may belong here, but there is nothing to complete.
const char *expand(int *match) {
    *match = PARSER_MATCH_PARTIAL;
    return nullptr;
}

}  // namespace network_nodes
}  // namespace

int parser_sub_parse_ipaddress(const char *word, const parser_node_t *node,
                               parser_config_t *context,
                               parser_results_t *results, int *match) {
    return network_nodes::parse<network_nodes::IpAddress>(word, node, context,
                                                          results, match);
}

const char *parser_sub_expand_ipaddress(const char * /*word*/,
                                        const parser_node_t * /*node*/,
                                        parser_config_t * /*context*/,
                                        int *match) {
    return network_nodes::expand(match);
}

void parser_sub_display_help_ipaddress(const parser_node_t *node,
                                       parser_config_t *context) {
    // A local buffer is enough because parser_display_help_text either prints the text at once or
    // copies it into its own line before returning. The longer form, "<ip address | hostname>",
    // needs 24 bytes with its terminator.
    char syntax[80];
    snprintf(syntax, sizeof syntax, "<ip address%s>",
             network_nodes::IpAddress::allows_names(node) ? " | hostname"
                                                          : "");
    parser_display_help_text(syntax, 0, node->help, context);
}

void parser_sub_display_debug_ipaddress(const parser_node_t *node) {
    parser_printf("NODE: IP address%s\n",
                  network_nodes::IpAddress::allows_names(node)
                      ? ", allow names"
                      : "");
}

void parser_sub_cleanup_ipaddress(parser_result_t * /*entry*/,
                                  parser_config_t * /*context*/) {}

int parser_sub_parse_ipmask(const char *word, const parser_node_t *node,
                            parser_config_t *context,
                            parser_results_t *results, int *match) {
    return network_nodes::parse<network_nodes::IpMask>(word, node, context,
                                                       results, match);
}

const char *parser_sub_expand_ipmask(const char * /*word*/,
                                     const parser_node_t * /*node*/,
                                     parser_config_t * /*context*/,
                                     int *match) {
    return network_nodes::expand(match);
}

void parser_sub_display_help_ipmask(const parser_node_t *node,
                                    parser_config_t *context) {
    parser_display_help_text("<ip mask | prefix length>", 0, node->help,
                             context);
}

void parser_sub_display_debug_ipmask(const parser_node_t * /*node*/) {
    parser_printf("NODE: IP mask\n");
}

void parser_sub_cleanup_ipmask(parser_result_t * /*entry*/,
                               parser_config_t * /*context*/) {}

int parser_sub_parse_ethaddress(const char *word, const parser_node_t *node,
                                parser_config_t *context,
                                parser_results_t *results, int *match) {
    return network_nodes::parse<network_nodes::EthAddress>(word, node, context,
                                                           results, match);
}

const char *parser_sub_expand_ethaddress(const char * /*word*/,
                                         const parser_node_t * /*node*/,
                                         parser_config_t * /*context*/,
                                         int *match) {
    return network_nodes::expand(match);
}

void parser_sub_display_help_ethaddress(const parser_node_t *node,
                                        parser_config_t *context) {
    parser_display_help_text("<Ethernet address>", 0, node->help, context);
}

// The Ethernet node has no debug line.
void parser_sub_display_debug_ethaddress(const parser_node_t * /*node*/) {}

void parser_sub_cleanup_ethaddress(parser_result_t * /*entry*/,
                                   parser_config_t * /*context*/) {}



/* ------------------------------------------------------------------------
 * Dynamic nodes and dynamic subtrees
 * ------------------------------------------------------------------------ */

namespace {

const char kBadCallbacks[] = "Required function pointers are invalid.";

// Turns a null node into null callbacks, so the operations below need one test for both cases.
// Each of them also checks its own function pointer, since a table may be filled only in part.
const parser_dynamic_ops_t *dynamic_callbacks(const parser_node_t *node) {
    return node != nullptr
               ? reinterpret_cast<const parser_dynamic_node_t *>(node)
                     ->callbacks
               : nullptr;
}

// A generated subtree is one allocation: this header, then the keyword
// nodes, then the copy of the entries they point into.
struct GeneratedHeader {
    // The node has to stay the first member. The address given out for the header is that of its
    // innermost node, and releasing that address frees the whole block, keywords and texts
    // included; this works only while it equals the start of the allocation.
    parser_dyn_subtree_node_t node;
    parser_subtree_t subtree;
};

// Rounds up to the next multiple and leaves exact multiples alone: with an alignment of 8, 50
// gives 57 / 8 * 8 = 56, and 48 gives 55 / 8 * 8 = 48. The alignment must not be zero.
size_t dyn_align_up(size_t size, size_t alignment) {
    return (size + alignment - 1) / alignment * alignment;
}

bool entries_are_valid(uint32_t count, const parser_dyn_entry_t *entries) {
    if (count == 0 || entries == nullptr)
        return false;
    // Every entry needs both a keyword and a help text, and one empty text rejects the whole set,
    // so a subtree is never built with some of its choices left out.
    for (uint32_t i = 0; i < count; i++)
        if (entries[i].keyword[0] == '\0' || entries[i].help[0] == '\0')
            return false;
    return true;
}

// The keyword and help pointers lead into the entry and nothing is copied, so the entry must live
// as long as the node. The caller therefore passes the copy inside the block and not the client's
// array.
void set_up_keyword(parser_keyword_node_t *kw, const parser_dyn_entry_t *entry,
                    const parser_node_t *alternative, int32_t ignore_case) {
    kw->node.type = PARSER_NODE_KEYWORD;
    kw->node.next = nullptr;
    kw->node.alternative = alternative;
    kw->node.help = entry->help;
    kw->node.level = 0;
    kw->keyword = entry->keyword;
    kw->hidden = 0;
    kw->save_result = entry->save_result;
    kw->result_value = entry->result_value;
    kw->ignore_case = ignore_case;
}

}  // namespace

int parser_sub_parse_dynamic(const char *word, const parser_node_t *node,
                             parser_config_t *context,
                             parser_results_t *results, int *match) {
    const parser_dynamic_ops_t *ops = dynamic_callbacks(node);
    // The error is printed in a probe as well, because the test does not depend on results. A
    // grammar with a missing callback thus shows itself as soon as the node is tried.
    if (ops == nullptr || ops->parse == nullptr) {
        parser_error(context, "%s", kBadCallbacks);
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    // The callback's answer is passed on unchanged. It has to follow the same convention as the
    // built-in nodes: set *match, treat null results as a probe, and return non-zero to accept.
    return ops->parse(word, node, context, results, match);
}

const char *parser_sub_expand_dynamic(const char *word,
                                      const parser_node_t *node,
                                      parser_config_t *context, int *match) {
    const parser_dynamic_ops_t *ops = dynamic_callbacks(node);
    if (ops == nullptr || ops->expand == nullptr) {
        parser_error(context, "%s", kBadCallbacks);
        *match = PARSER_MATCH_PARTIAL;
        return nullptr;
    }
    return ops->expand(word, node, context, match);
}

void parser_sub_display_help_dynamic(const parser_node_t *node,
                                     parser_config_t *context) {
    const parser_dynamic_ops_t *ops = dynamic_callbacks(node);
    if (ops == nullptr || ops->display_help == nullptr) {
        parser_error(context, "%s", kBadCallbacks);
        return;
    }
    ops->display_help(node, context);
}

void parser_sub_display_debug_dynamic(const parser_node_t *node) {
    const parser_dynamic_ops_t *ops = dynamic_callbacks(node);
    // A missing callback is passed over silently here. This operation receives no context, and
    // parser_error can't report without one.
    if (ops != nullptr && ops->display_debug != nullptr)
        ops->display_debug(node);
}

void parser_sub_cleanup_dynamic(parser_result_t * /*entry*/,
                                parser_config_t * /*context*/) {}

// A generated header answers as a subtree node does.
int parser_sub_parse_dyn_subtree(const char *word, const parser_node_t *node,
                                 parser_config_t *context,
                                 parser_results_t *results, int *match) {
    return parser_sub_parse_subtree(word, node, context, results, match);
}

const char *parser_sub_expand_dyn_subtree(const char *word,
                                          const parser_node_t *node,
                                          parser_config_t *context,
                                          int *match) {
    return parser_sub_expand_subtree(word, node, context, match);
}

void parser_sub_display_help_dyn_subtree(const parser_node_t *node,
                                         parser_config_t *context) {
    parser_sub_display_help_subtree(node, context);
}

void parser_sub_display_debug_dyn_subtree(const parser_node_t *node) {
    parser_sub_display_debug_subtree(node);
}

// The entry's child block goes first (its entries point into the header),
// then the header itself.
void parser_sub_cleanup_dyn_subtree(parser_result_t *entry,
                                    parser_config_t *context) {
    // The header is released only after the call that still needs it. Afterwards the entry's node
    // pointer refers to freed memory and must not be followed.
    parser_sub_cleanup_subtree(entry, context);
    dyn_subtree_release_header(context, entry->node);
}

// Builds a keyword subtree from a client's entries, meant to be handed back by a generate
// callback. The entries are copied, so the client's array may be reused or released after the
// call. The result is one heap block that parser_get_dynamic_subtree records and later frees with
// free; null means a missing template, unusable entries or no memory.
parser_node_t *parser_construct_dyn_subtree(
    const parser_node_t *tmpl, parser_config_t *context, uint32_t count,
    const parser_dyn_entry_t *entries) {
    if (tmpl == nullptr || !entries_are_valid(count, entries))
        return nullptr;
    // The three parts are laid out one after another, each moved up to its type's alignment. If
    // the header took 100 bytes, a keyword node 72 and both alignments were 8, three nodes would
    // start at 104 and the entries at 104 + 216 = 320.
    size_t nodes_at = dyn_align_up(sizeof(GeneratedHeader),
                               alignof(parser_keyword_node_t));
    size_t entries_at =
        dyn_align_up(nodes_at + sizeof(parser_keyword_node_t) * count,
                 alignof(parser_dyn_entry_t));
    size_t size = entries_at + sizeof(parser_dyn_entry_t) * count;
    char *block = static_cast<char *>(calloc(1, size));
    if (block == nullptr)
        return nullptr;
    auto *header = reinterpret_cast<GeneratedHeader *>(block);
    auto *keywords =
        reinterpret_cast<parser_keyword_node_t *>(block + nodes_at);
    auto *copy = reinterpret_cast<parser_dyn_entry_t *>(block + entries_at);
    memcpy(copy, entries, sizeof(parser_dyn_entry_t) * count);
    // Only the value 1 of alt_syntax makes the keywords sensitive to letter case. The choice is
    // stored in each node, so a later change of the setting affects just the subtrees generated
    // after it.
    int32_t ignore_case = context->alt_syntax == 1 ? 0 : 1;
    for (uint32_t i = 0; i < count; i++) {
        // The texts stay terminated even when a client filled them up.
        copy[i].keyword[PARSER_DYN_KEYWORD_SIZE - 1] = '\0';
        copy[i].help[PARSER_DYN_HELP_SIZE - 1] = '\0';
        // Chains the keywords in the order of the entries and ends the chain with null: three
        // entries give 0, 1, 2, null. The next node may still be unfilled at this point, as only
        // its address is taken.
        const parser_node_t *alternative =
            i + 1 < count ? &keywords[i + 1].node : nullptr;
        set_up_keyword(&keywords[i], &copy[i], alternative, ignore_case);
    }
    // The whole template is copied first, so the header keeps its level, help, links, dyn_id and
    // generate function. The list walks continue from the header's alternative, and releasing
    // compares its dyn_id, so both depend on this copy. The assignments after it replace what must
    // differ and would be lost if they came earlier.
    header->node = *reinterpret_cast<const parser_dyn_subtree_node_t *>(tmpl);
    header->node.node.type = PARSER_NODE_DYN_SUBTREE;
    header->node.generated = 1;
    header->node.subtree = &header->subtree;
    header->subtree.root = &keywords[0].node;
    header->subtree.id = PARSER_DYN_SUBTREE_ID;
    return &header->node.node;
}

/* ------------------------------------------------------------------------
 * Generated subtree tracking
 * ------------------------------------------------------------------------ */

namespace {

// One recorded generated subtree.  `held` marks a header that the running
// parse still refers to (a kept descent's entry or saved state).
struct DynSubtreeElement {
    // As the link is the first field, an element and its link share one address. The list
    // functions are given the link when adding or removing and the element itself when stepping
    // on, so the field has to keep its place.
    list_node_t link;
    parser_node_t *header;
    // A flag and not a counter: holding a header twice is the same as holding it once, and
    // dyn_subtree_release_holds clears it in one go.
    int held;
};

int32_t dyn_id_of(const parser_node_t *node) {
    return reinterpret_cast<const parser_dyn_subtree_node_t *>(node)->dyn_id;
}

DynSubtreeElement *first_element(parser_config_t *context) {
    return static_cast<DynSubtreeElement *>(
        list_get_head(&context->dyn_subtrees));
}

DynSubtreeElement *next_element(parser_config_t *context,
                                DynSubtreeElement *element) {
    return static_cast<DynSubtreeElement *>(
        list_get_next(&context->dyn_subtrees, element));
}

DynSubtreeElement *element_of(parser_config_t *context,
                              const parser_node_t *header) {
    // Searches by address, not by dyn_id, because several headers with the same dyn_id can be
    // recorded while some are held. Null means that the header is not recorded, or no longer.
    for (DynSubtreeElement *e = first_element(context); e != nullptr;
         e = next_element(context, e))
        if (e->header == header)
            return e;
    return nullptr;
}

void release_element(parser_config_t *context, DynSubtreeElement *element) {
    // The element is unlinked before anything is freed, and it goes last because the trace and the
    // release of the header still read it. Every pointer into the generated block, such as to a
    // keyword or its help, ends here.
    list_yank(&context->dyn_subtrees, &element->link);
    if (parser_trace(6))
        parser_printf("\nDynamic Subtree Deallocated %p\n",
                      static_cast<void *>(element->header));
    free(element->header);
    free(element);
}

// Releases the headers that are not held: those of one dyn_id (all of
// them, or the first only) or, without a node, every one.
void release_unheld(parser_config_t *context, const parser_node_t *node,
                    bool first_only) {
    DynSubtreeElement *e = first_element(context);
    while (e != nullptr) {
        // The successor is taken first, since the element may be freed in this round.
        DynSubtreeElement *next = next_element(context, e);
        // Held headers are skipped and don't count as the first match. The given node is read
        // again for each element, so it must not itself be a recorded header that this walk may
        // release; the grammar's own template node meets this.
        if (e->held == 0 &&
            (node == nullptr || dyn_id_of(e->header) == dyn_id_of(node))) {
            release_element(context, e);
            if (node != nullptr && first_only)
                return;
        }
        e = next;
    }
}

}  // namespace

// After each generation at most one header per dyn_id is recorded, apart
// from headers held by the running parse.
const parser_node_t *parser_get_dynamic_subtree(const parser_node_t *node,
                                                parser_config_t *context) {
    // The old headers go before the new one is made, so a pointer from an earlier call for the
    // same dyn_id is dead after this line unless it was held. Code that keeps a header across
    // another generation has to call dyn_subtree_hold first.
    release_unheld(context, node, false);
    parser_generate_t generate =
        reinterpret_cast<const parser_dyn_subtree_node_t *>(node)->generate;
    parser_node_t *header = nullptr;
    // The callback reports success with 0 and hands over the header through its last argument;
    // from then on the header belongs to this module. On null the list walks simply go on with the
    // template's alternative. The earlier headers have been released by then, even if nothing
    // replaces them.
    if (generate == nullptr || generate(node, context, &header) != 0 ||
        header == nullptr)
        return nullptr;
    if (parser_trace(6))
        parser_printf("\nDynamic Subtree Allocated %p\n",
                      static_cast<void *>(header));
    auto *element =
        static_cast<DynSubtreeElement *>(malloc(sizeof(DynSubtreeElement)));
    // A header that can't be recorded would never be found again for release, so it is given up at
    // once and the caller sees the same null as for a failed generation.
    if (element == nullptr) {
        free(header);
        return nullptr;
    }
    element->header = header;
    // A new header starts unheld, so the next generation for its dyn_id releases it unless the
    // parse claims it in the meantime.
    element->held = 0;
    list_append(&context->dyn_subtrees, &element->link);
    return header;
}

// Headers held by a running parse are left for its clean-up.
void parser_cleanup_dyn_subtree_memory(const parser_node_t *node,
                                       parser_config_t *context) {
    // With a node, at most one unheld header of its dyn_id is released by each call; with null,
    // all unheld headers go, whatever their dyn_id.
    release_unheld(context, node, true);
}

void dyn_subtree_hold(parser_config_t *context, const parser_node_t *header) {
    // A header that is not recorded is ignored, so this may be called for a node that did not come
    // from parser_get_dynamic_subtree.
    DynSubtreeElement *e = element_of(context, header);
    if (e != nullptr)
        e->held = 1;
}

void dyn_subtree_release_holds(parser_config_t *context) {
    // Only the flags are cleared, and no memory is freed here. The headers stay recorded until the
    // next generation for their dyn_id or a clean-up call releases them.
    for (DynSubtreeElement *e = first_element(context); e != nullptr;
         e = next_element(context, e))
        e->held = 0;
}

void dyn_subtree_release_header(parser_config_t *context,
                                const parser_node_t *header) {
    // Releases the header even if it is held, unlike release_unheld, because the entry that
    // referred to it is being cleaned up. A header already gone is not found in the list, so a
    // second call with the same address does nothing as long as that address has not been recorded
    // again.
    DynSubtreeElement *e = element_of(context, header);
    if (e != nullptr)
        release_element(context, e);
}
