// The network address node types: IPv4 address, IPv4 mask and Ethernet
// address, over the text converters.
// May call: the converters and the output services.

#include <stdio.h>
#include <string.h>

#include "cliparse.h"
#include "nodes/nodes_private.h"

namespace {
namespace network_nodes {

// A set of characters as 256 bits, built at compile time from its text.
struct CharSet {
    uint32_t bits[8];
};

constexpr CharSet char_set(const char *chars) {
    CharSet set{};
    for (; *chars != '\0'; chars++) {
        auto c = static_cast<unsigned char>(*chars);
        set.bits[c >> 5] |= 1u << (c & 31);
    }
    return set;
}

constexpr CharSet kDottedDecimal = char_set("0123456789.");
constexpr CharSet kMaskChars = char_set("0123456789abcdefx.");
constexpr CharSet kHexDigits = char_set("0123456789abcdefABCDEF");
constexpr CharSet kEthernetChars = char_set("0123456789abcdefABCDEF:");

// True when every character of the word is in the set (the empty word is).
// A probe screens every word it sees, so this is a loop of bit tests.
bool only_chars_of(const char *word, const CharSet &set) {
    if (word == nullptr)
        return false;
    for (; *word != '\0'; word++) {
        auto c = static_cast<unsigned char>(*word);
        if ((set.bits[c >> 5] & (1u << (c & 31))) == 0)
            return false;
    }
    return true;
}

// The mask's hexadecimal form whole, with its digits in either case, as the
// converter reads it; only a word the lower-case screen refused gets here.
__attribute__((noinline, cold)) bool hex_mask_form(const char *word) {
    return word != nullptr && word[0] == '0' && word[1] == 'x' &&
           only_chars_of(word + 2, kHexDigits);
}

// What one type contributes: the probe's character screen, the converter,
// the refusal message and the result entry.
struct IpAddress {
    using Value = uint32_t;
    static constexpr uint32_t kKind = PARSER_VALUE_IPADDRESS;
    static bool allows_names(const parser_node_t *node) {
        return reinterpret_cast<const parser_ipaddress_node_t *>(node)
                   ->allow_names != 0;
    }
    // Advertising host names means every word may be one.
    static bool screen(const char *word, const parser_node_t *node) {
        if (allows_names(node))
            return word != nullptr;
        return only_chars_of(word, kDottedDecimal);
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
    static void store(parser_value_t *value, Value v) { value->u64 = v; }
};

struct IpMask {
    using Value = uint32_t;
    static constexpr uint32_t kKind = PARSER_VALUE_IPMASK;
    // The characters of every form, or the hexadecimal form with upper-case
    // digits.
    static bool screen(const char *word, const parser_node_t * /*node*/) {
        return only_chars_of(word, kMaskChars) || hex_mask_form(word);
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
    struct Value {
        uint8_t bytes[6];
    };
    static constexpr uint32_t kKind = PARSER_VALUE_ETHADDRESS;
    static bool screen(const char *word, const parser_node_t * /*node*/) {
        return only_chars_of(word, kEthernetChars);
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
int parse(const char *word, const parser_node_t *node, parser_config_t *context,
          parser_results_t *results, int *match) {
    if (results == nullptr) {
        bool plausible = T::screen(word, node);
        *match = plausible ? PARSER_MATCH_PARTIAL : PARSER_MATCH_NONE;
        return plausible ? 1 : 0;
    }
    typename T::Value value{};
    if (!T::convert(word, &value)) {
        T::report(context, node);
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = PARSER_MATCH_EXACT;
    parser_result_t *entry = nodes_append_entry(results, T::kKind);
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
    char syntax[80];
    snprintf(syntax, sizeof syntax, "<ip address%s>",
             network_nodes::IpAddress::allows_names(node) ? " | hostname" : "");
    parser_display_help_text(syntax, 0, nodes_help_text(node), context);
}

void parser_sub_display_debug_ipaddress(const parser_node_t *node) {
    parser_printf(
        "NODE: IP address%s\n",
        network_nodes::IpAddress::allows_names(node) ? ", allow names" : "");
}

int parser_sub_parse_ipmask(const char *word, const parser_node_t *node,
                            parser_config_t *context, parser_results_t *results,
                            int *match) {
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
    parser_display_help_text("<ip mask | prefix length>", 0,
                             nodes_help_text(node), context);
}

void parser_sub_display_debug_ipmask(const parser_node_t * /*node*/) {
    parser_printf("NODE: IP mask\n");
}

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
    parser_display_help_text("<Ethernet address>", 0, nodes_help_text(node),
                             context);
}

// The Ethernet node has no debug line.
void parser_sub_display_debug_ethaddress(const parser_node_t * /*node*/) {}
