// The number and address node types: one template over the unsigned,
// signed and address traits.
// May call: the engine's results API and the output services.

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <type_traits>

#include "cliparse.h"
#include "nodes/nodes_private.h"

namespace {
namespace number_nodes {

// What one type contributes: its node record, value type (whose own
// comparison decides the range test: unsigned or signed), conversion,
// result entry, and its messages and lines, each with a literal format.
struct UnsignedNumber {
    using Node = parser_unsigned_number_node_t;
    using Value = uint64_t;
    static constexpr uint32_t kKind = PARSER_VALUE_UNSIGNED;
    static constexpr bool kSigned = false;
    static constexpr const char *kSyntax = "<number>";
    static constexpr int kRanged = 1;
    static void store(parser_value_t *value, Value v) { value->u64 = v; }
    static Value value_of(const parser_value_t &value) { return value.u64; }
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
    static constexpr uint32_t kKind = PARSER_VALUE_SIGNED;
    static constexpr bool kSigned = true;
    static constexpr const char *kSyntax = "<number>";
    static constexpr int kRanged = -1;
    static void store(parser_value_t *value, Value v) { value->s64 = v; }
    static Value value_of(const parser_value_t &value) { return value.s64; }
    // The only type that also explains the refusal in the error text.
    static void report_range(parser_config_t *context, Value min, Value max) {
        context->error_text = "Number out of range.";
        parser_error(context, "Valid numbers are from %lli to %lli.\n",
                     static_cast<long long>(min), static_cast<long long>(max));
    }
    static void print_debug(Value min, Value max) {
        parser_printf("NODE: Signed number, min=%lli, max=%lli\n",
                      static_cast<long long>(min), static_cast<long long>(max));
    }
};

struct Address {
    using Node = parser_address_node_t;
    using Value = uintptr_t;
    static constexpr uint32_t kKind = PARSER_VALUE_ADDRESS;
    static constexpr bool kSigned = false;
    static constexpr const char *kSyntax = "<address>";
    static constexpr int kRanged = 0;  // "<address>" in every listing
    static void store(parser_value_t *value, Value v) { value->address = v; }
    static Value value_of(const parser_value_t &value) { return value.address; }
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

enum class Verdict { kAccepted, kNoWord, kNoDigits, kMalformed, kOutOfRange };

template <typename T>
const typename T::Node *record(const parser_node_t *node) {
    return reinterpret_cast<const typename T::Node *>(node);
}

// What the platform's conversion makes of a word that starts with a digit
// other than 0 (so base 10) or is "0", settled here for up to 18 digits:
// accepted with its value, or malformed where a non-digit follows them.
// False (not settled) for any other word.
bool plain_decimal(const char *word, uint64_t *value, Verdict *verdict) {
    if (word[0] == '0' && word[1] == '\0') {
        *value = 0;
        *verdict = Verdict::kAccepted;
        return true;
    }
    if (word[0] < '1' || word[0] > '9')
        return false;
    uint64_t v = 0;
    int digits = 0;
    for (const char *p = word; *p != '\0'; p++) {
        if (++digits > 18)
            return false;
        if (*p < '0' || *p > '9') {
            *verdict = Verdict::kMalformed;
            return true;
        }
        v = v * 10 + static_cast<uint64_t>(*p - '0');
    }
    *value = v;
    *verdict = Verdict::kAccepted;
    return true;
}

// Whether the platform's conversion would find no digits for certain: the
// word starts with an ASCII character that is no digit, sign or white
// space (a word a probe meets at every keyword's place).  A byte above
// ASCII may be white space in the locale, so it is left to the platform.
bool starts_without_digits(const char *word) {
    auto c = static_cast<unsigned char>(word[0]);
    return c < 0x80 && !(c >= '0' && c <= '9') && c != '+' && c != '-' &&
           c != ' ' && !(c >= '\t' && c <= '\r');
}

// The conversion at 64 bits that a type's words take: signed for signed
// numbers, unsigned for unsigned numbers and addresses (which share it).
template <bool kSigned>
using Wide = typename std::conditional<kSigned, int64_t, uint64_t>::type;

// The platform's conversion with base 0 of the number the word begins
// with, signed or unsigned, as the bits of the 64-bit value.  False when
// that number is no 64-bit value of the kind: text beyond the range (which
// the platform saturates) or, unsigned, a minus sign (which the platform
// negates modulo 2^64; "-0" too, one rule for every minus).  The caller's
// errno is kept.  Out of line and cold: the plain decimal words, most of
// what a device types, never come here, and their path keeps its
// registers and its place in the code.
__attribute__((noinline, cold)) bool platform_convert(const char *word,
                                                      char **end,
                                                      uint64_t *value,
                                                      bool is_signed) {
    int saved = errno;
    errno = 0;
    bool inside = true;
    if (is_signed) {
        *value = static_cast<uint64_t>(strtoll(word, end, 0));
    } else {
        *value = strtoull(word, end, 0);
        for (const char *p = word; p < *end; p++)
            inside = inside && *p != '-';
    }
    inside = inside && errno != ERANGE;
    errno = saved;
    return inside;
}

// Converts the whole word with base 0 (0x hexadecimal, leading 0 octal) at
// 64 bits, into the value's bits; a number that is no value of the kind is
// out of range, like one outside the node's bounds.  One routine for both
// kinds: they differ only in the platform's conversion.
Verdict convert_wide(const char *word, uint64_t *value, bool is_signed) {
    if (word == nullptr || word[0] == '\0')
        return Verdict::kNoWord;
    Verdict verdict = Verdict::kNoWord;
    if (plain_decimal(word, value, &verdict))
        return verdict;  // 18 digits always fit either kind
    if (starts_without_digits(word))
        return Verdict::kNoDigits;
    char *end = nullptr;
    bool inside = platform_convert(word, &end, value, is_signed);
    if (end == word)
        return Verdict::kNoDigits;
    if (*end != '\0')
        return Verdict::kMalformed;
    return inside ? Verdict::kAccepted : Verdict::kOutOfRange;
}

// The word at the type's width: an address narrower than 64 bits refuses
// the bits above it as out of range instead of dropping them.
template <typename T>
Verdict convert_word(const char *word, typename T::Value *value) {
    uint64_t bits = 0;
    Verdict verdict = convert_wide(word, &bits, T::kSigned);
    auto wide = static_cast<Wide<T::kSigned>>(bits);
    *value = static_cast<typename T::Value>(wide);
    if (verdict == Verdict::kAccepted &&
        static_cast<Wide<T::kSigned>>(*value) != wide)
        return Verdict::kOutOfRange;
    return verdict;
}

// The same verdict for the probe and the results call; bounds inclusive.
template <typename T>
Verdict judge_word(const char *word, const typename T::Node *node,
                   typename T::Value *value) {
    Verdict verdict = convert_word<T>(word, value);
    if (verdict == Verdict::kAccepted &&
        (*value < node->min || *value > node->max))
        return Verdict::kOutOfRange;
    return verdict;
}

// The refusals every number type explains alike, in one place.
__attribute__((noinline)) void report_malformed(Verdict verdict,
                                                parser_config_t *context) {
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
    case Verdict::kAccepted:
        break;
    }
}

template <typename T>
void report_refusal(Verdict verdict, const typename T::Node *node,
                    parser_config_t *context) {
    if (verdict == Verdict::kOutOfRange)
        T::report_range(context, node->min, node->max);
    else
        report_malformed(verdict, context);
}

// The verdict on the word (0: accepted) and, when it is accepted, the kind
// and value of the results call's entry: the one conversion of the probe,
// of the results call and of the quiet driver, which judges the word of a
// list of one node with it.  Out of line, so the word is converted in one
// place.
template <typename T>
__attribute__((noinline)) int judge(const char *word, const parser_node_t *node,
                                    parser_result_t *entry) {
    typename T::Value value = 0;
    Verdict verdict = judge_word<T>(word, record<T>(node), &value);
    if (verdict == Verdict::kAccepted) {
        entry->kind = T::kKind;
        entry->value.u64 = 0;  // the bytes a narrower value leaves, cleared
        T::store(&entry->value, value);
    }
    return static_cast<int>(verdict);
}

// Probe: exact or none, silently.  Results call: the entry, or the reason.
template <typename T>
int parse(const char *word, const parser_node_t *node, parser_config_t *context,
          parser_results_t *results, int *match) {
    parser_result_t judged;
    auto verdict = static_cast<Verdict>(judge<T>(word, node, &judged));
    if (verdict != Verdict::kAccepted) {
        if (results != nullptr)
            report_refusal<T>(verdict, record<T>(node), context);
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = PARSER_MATCH_EXACT;
    if (results != nullptr) {
        parser_result_t *entry = nodes_append_entry(results, T::kKind);
        if (entry != nullptr)
            T::store(&entry->value, T::value_of(judged.value));
    }
    return 1;
}

// A value of the type may belong here whatever the node's bounds; a word
// that is no value of the type (a minus sign on an unsigned type, text
// beyond the type's range) never does.  A number is never completed.
template <typename T>
const char *expand(const char *word, int *match) {
    typename T::Value value = 0;
    *match = convert_word<T>(word, &value) == Verdict::kAccepted
                 ? PARSER_MATCH_PARTIAL
                 : PARSER_MATCH_NONE;
    return nullptr;
}

// The help line of the three types.  A router's listing shows a number's
// range instead ("<1-4094>", "<-12-14>"; `ranged` 1 unsigned, -1 signed,
// 0 for the address, which keeps its text); the three records keep max
// and min at the same places.  One routine for the three.
__attribute__((noinline)) void display_help_line(const parser_node_t *node,
                                                 parser_config_t *context,
                                                 const char *syntax,
                                                 int ranged) {
    char range[48];
    if (ranged != 0 && base_router_help) {
        const auto *n = record<UnsignedNumber>(node);
        snprintf(range, sizeof range,
                 ranged < 0 ? "<%lli-%lli>" : "<%llu-%llu>",
                 static_cast<unsigned long long>(n->min),
                 static_cast<unsigned long long>(n->max));
        syntax = range;
    }
    parser_display_help_text(syntax, 0, nodes_help_text(node), context);
}

template <typename T>
void display_help(const parser_node_t *node, parser_config_t *context) {
    display_help_line(node, context, T::kSyntax, T::kRanged);
}

template <typename T>
void display_debug(const parser_node_t *node) {
    T::print_debug(record<T>(node)->min, record<T>(node)->max);
}

}  // namespace number_nodes
}  // namespace

#define CLIPARSE_NUMBER_NODE_OPS(type, Traits)                                \
    int parser_sub_parse_##type(const char *word, const parser_node_t *node,  \
                                parser_config_t *context,                     \
                                parser_results_t *results, int *match) {      \
        return number_nodes::parse<number_nodes::Traits>(word, node, context, \
                                                         results, match);     \
    }                                                                         \
    const char *parser_sub_expand_##type(                                     \
        const char *word, const parser_node_t * /*node*/,                     \
        parser_config_t * /*context*/, int *match) {                          \
        return number_nodes::expand<number_nodes::Traits>(word, match);       \
    }                                                                         \
    void parser_sub_display_help_##type(const parser_node_t *node,            \
                                        parser_config_t *context) {           \
        number_nodes::display_help<number_nodes::Traits>(node, context);      \
    }                                                                         \
    void parser_sub_display_debug_##type(const parser_node_t *node) {         \
        number_nodes::display_debug<number_nodes::Traits>(node);              \
    }                                                                         \
    int nodes_judge_##type(const char *word, const parser_node_t *node,       \
                           parser_result_t *entry) {                          \
        return number_nodes::judge<number_nodes::Traits>(word, node, entry);  \
    }

CLIPARSE_NUMBER_NODE_OPS(unsigned_number, UnsignedNumber)
CLIPARSE_NUMBER_NODE_OPS(signed_number, SignedNumber)
CLIPARSE_NUMBER_NODE_OPS(address, Address)

#undef CLIPARSE_NUMBER_NODE_OPS
