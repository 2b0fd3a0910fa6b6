// A grammar that uses every node type, for the reliability tests and the
// parse fuzz target:
//
//   show interfaces [<word>] | show version | show clock (subtree 30)
//   set mtu <64..9000> | set offset <-100..100> | set logging on|off
//   set base <address>
//   ip route <ipaddress> <ipmask> [via <ipaddress>]
//   mac <ethaddress>
//   interface <word> {mtu <n> | description <word> | state up|down}...
//       each option once (loop-checked subtrees 41 to 43; 60 nested)
//   vlan <generated vlan10|vlan20|vlan300> | vlan all
//   port <eth0|eth1|...: a dynamic head>
//   loop {again}...    a subtree that contains itself (id 70, unchecked)
//   deep a1 ... a12    twelve subtrees nested in one another (ids 81-92)
//   count <word>...    a keyword that leaves an entry and loops to itself
//
// The generator and the dynamic head obey reliability::hostile(), so that a
// test can make them fail, give nothing, or overflow the candidates.
#ifndef CLIPARSE_TESTS_RELIABILITY_GRAMMAR_H
#define CLIPARSE_TESTS_RELIABILITY_GRAMMAR_H

#include <stdio.h>
#include <string.h>

#include "../grammar_parts.h"
#include "cliparse.h"

namespace reliability {

// The library's node types and their table (grammar_parts.h).
using namespace grammar_parts;

// How the run-time parts of the grammar behave.
struct Hostility {
    int generator = 0;   // 0 builds, 1 fails, 2 returns nothing, 3 bad entries
    int candidates = 2;  // candidates the dynamic head reports (may exceed 85)
};

inline Hostility &hostile() {
    static Hostility h;
    return h;
}

// Actions run so far (the end-of-line nodes count them).
inline int &actions_run() {
    static int n;
    return n;
}

inline void count_action(parser_config_t *, parser_results_t *, void *) {
    actions_run()++;
}

inline int generate_vlans(const parser_node_t *node, parser_config_t *context,
                          parser_node_t **header) {
    switch (hostile().generator) {
    case 1:
        return 1;
    case 2:
        *header = nullptr;
        return 0;
    default:
        break;
    }
    parser_dyn_entry_t entries[3] = {};
    const char *names[3] = {"vlan10", "vlan20", "vlan300"};
    for (int i = 0; i < 3; i++) {
        strcpy(entries[i].keyword, names[i]);
        strcpy(entries[i].help, "A VLAN");
        entries[i].result_value.u64 = 10u + static_cast<unsigned>(i);
        entries[i].save_result = 1;
    }
    if (hostile().generator == 3)
        entries[1].help[0] = '\0';  // refused by the constructor
    *header = parser_construct_dyn_subtree(node, context, 3, entries);
    return 0;
}

// The dynamic head's ports: "eth0" .. "eth<n-1>", all in one static table.
inline const char *port_name(int i) {
    static char names[200][8];
    snprintf(names[i], sizeof names[i], "eth%d", i);
    return names[i];
}

inline int reported_ports() {
    int n = hostile().candidates;
    return n < 0 ? 0 : (n > 200 ? 200 : n);
}

// A dynamic head over `count` candidate names name(i).  Its parse counts
// the exact and the possible matches and, in the results call, stores the
// word (refused when the block is full or `refuse` says so).
template <typename Name>
int candidates_parse(const char *word, const parser_node_t *node,
                     parser_config_t *context, parser_results_t *results,
                     int *match, int count, Name name, bool refuse = false) {
    int exact = 0;
    int possible = 0;
    size_t len = strlen(word);
    for (int i = 0; i < count; i++) {
        if (strcmp(name(i), word) == 0)
            exact++;
        else if (strncmp(name(i), word, len) == 0)
            possible++;
    }
    context->dyn_exact = exact;
    context->dyn_possible = possible;
    *match = exact > 0
                 ? PARSER_MATCH_EXACT
                 : (possible > 0 ? PARSER_MATCH_PARTIAL : PARSER_MATCH_NONE);
    if (results == nullptr)
        return *match != PARSER_MATCH_NONE;
    if (results->count >= PARSER_MAX_RESULTS || refuse)
        return 0;
    parser_result_t &e = results->entries[results->count++];
    e.kind = PARSER_VALUE_STRING;
    e.value.string = word;
    e.node = node;
    e.subtree = nullptr;
    return 1;
}

// Its expand stores the candidates the word begins (at most the context's
// room) and reports `reported` possible ones (a careless head reports more
// than it stored); returns how many it stored.
template <typename Name>
int candidates_expand(const char *word, parser_config_t *context, int *match,
                      int count, Name name, int reported) {
    int stored = 0;
    size_t len = strlen(word);
    for (int i = 0; i < count; i++)
        if (strncmp(name(i), word, len) == 0 && stored < PARSER_MAX_CANDIDATES)
            context->dyn_candidates[stored++] = name(i);
    context->dyn_exact = 0;
    context->dyn_possible = reported > stored ? reported : stored;
    context->dyn_no_match = stored == 0 ? 1 : 0;
    *match = stored > 0 ? PARSER_MATCH_EXACT : PARSER_MATCH_NONE;
    return stored;
}

inline const char *ports_expand(const char *word, const parser_node_t *,
                                parser_config_t *context, int *match) {
    // A careless head reports every port, more than the candidates hold.
    int reported =
        hostile().candidates > PARSER_MAX_CANDIDATES ? hostile().candidates : 0;
    candidates_expand(word, context, match, reported_ports(), port_name,
                      reported);
    return nullptr;
}

inline int ports_parse(const char *word, const parser_node_t *node,
                       parser_config_t *context, parser_results_t *results,
                       int *match) {
    return candidates_parse(word, node, context, results, match,
                            reported_ports(), port_name);
}

inline void ports_help(const parser_node_t *, parser_config_t *context) {
    for (int i = 0; i < reported_ports() && i < 4; i++)
        parser_display_help_text(port_name(i), 0, "A port", context);
}

// clang-format off
inline const parser_dynamic_ops_t kPortCallbacks = {ports_parse, ports_expand,
                                                    ports_help, nullptr};
// clang-format on

namespace grammar {
namespace {

#define EOL(name)                            \
    const parser_end_of_line_node_t name = { \
        {kEndOfLine, nullptr, nullptr, "", 0}, count_action, nullptr}
#define KW(name, next, alt, text, value) \
    const parser_keyword_node_t name = { \
        {kKeyword, next, alt, "Keyword " text, 0}, text, 0, 1, {value}, 0}

EOL(eol);

// show ...
// clang-format off
const parser_node_t show_if_name = {kString, &eol.node, &eol.node,
                                    "Interface name", 0};
// clang-format on
KW(show_clock, &eol.node, nullptr, "clock", 13);
// clang-format off
const parser_subtree_t show_extra_tree = {&show_clock.node, 30};
const parser_subtree_node_t show_extra = {
    {kSubtree, nullptr, nullptr, "", 0}, &show_extra_tree, 0};
// clang-format on
KW(show_version, &eol.node, &show_extra.node, "version", 12);
KW(show_interfaces, &show_if_name, &show_version.node, "interfaces", 11);

// set ...
// clang-format off
const parser_address_node_t set_base_value = {
    {kAddress, &eol.node, nullptr, "Base address", 0}, UINTPTR_MAX, 0};
// clang-format on
KW(set_base, &set_base_value.node, nullptr, "base", 24);
// clang-format off
const parser_boolean_node_t set_logging_value = {
    {kBoolean, &eol.node, nullptr, "On or off", 0}, nullptr, nullptr};
// clang-format on
KW(set_logging, &set_logging_value.node, &set_base.node, "logging", 23);
// clang-format off
const parser_signed_number_node_t set_offset_value = {
    {kSigned, &eol.node, nullptr, "Offset", 0}, 100, -100};
// clang-format on
KW(set_offset, &set_offset_value.node, &set_logging.node, "offset", 22);
// clang-format off
const parser_unsigned_number_node_t set_mtu_value = {
    {kUnsigned, &eol.node, nullptr, "MTU", 0}, 9000, 64};
// clang-format on
KW(set_mtu, &set_mtu_value.node, &set_offset.node, "mtu", 21);

// ip route <address> <mask> [via <address>]
// clang-format off
const parser_ipaddress_node_t route_gateway = {
    {kIpAddress, &eol.node, nullptr, "Gateway", 0}, 1};
// clang-format on
KW(route_via, &route_gateway.node, &eol.node, "via", 33);
// clang-format off
const parser_node_t route_mask = {kIpMask, &route_via.node, nullptr, "Mask",
                                  0};
const parser_ipaddress_node_t route_dest = {
    {kIpAddress, &route_mask, nullptr, "Destination", 0}, 0};
// clang-format on
KW(ip_route, &route_dest.node, nullptr, "route", 31);

// mac <ethaddress>
// clang-format off
const parser_node_t mac_value = {kEthAddress, &eol.node, nullptr,
                                 "Ethernet address", 0};
// clang-format on

// interface <word> options
KW(state_down, nullptr, nullptr, "down", 62);
KW(state_up, nullptr, &state_down.node, "up", 61);
// clang-format off
const parser_subtree_t state_values_tree = {&state_up.node, 60};
const parser_subtree_node_t state_values = {
    {kSubtree, nullptr, nullptr, "", 0}, &state_values_tree, 0};
// clang-format on
KW(opt_state_kw, &state_values.node, nullptr, "state", 52);
const parser_node_t opt_desc_text = {kString, nullptr, nullptr, "Text", 0};
KW(opt_desc_kw, &opt_desc_text, nullptr, "description", 51);
// clang-format off
const parser_unsigned_number_node_t opt_mtu_value = {
    {kUnsigned, nullptr, nullptr, "MTU", 0}, 9000, 64};
// clang-format on
KW(opt_mtu_kw, &opt_mtu_value.node, nullptr, "mtu", 50);
GRAMMAR_PARTS_INTERFACE_OPTIONS(&eol.node);

// vlan <generated> | vlan all
KW(vlan_all, &eol.node, nullptr, "all", 19);
// clang-format off
const parser_dyn_subtree_node_t vlan_names = {
    {kDynSubtree, &eol.node, &vlan_all.node, "", 0},
    nullptr, 0, generate_vlans, 0, 1};

// port <dynamic>
const parser_dynamic_node_t port_names = {
    {kDynamic, &eol.node, nullptr, "", 0}, &kPortCallbacks};
// clang-format on

// loop {again}...: the subtree's list holds "again" and the subtree itself,
// and the list after the subtree is the subtree again or the end.
extern const parser_subtree_node_t loop_self;
KW(loop_again, nullptr, &loop_self.node, "again", 71);
// clang-format off
const parser_subtree_t loop_tree = {&loop_again.node, 70};
const parser_subtree_node_t loop_self = {
    {kSubtree, &loop_self.node, &eol.node, "", 0}, &loop_tree, 0};
// clang-format on

// deep: each subtree holds a keyword a<i> followed by the next subtree.
#define DEEP(i, next_node)                                            \
    KW(deep_kw##i, next_node, nullptr, "a" #i, 80 + i);               \
    const parser_subtree_t deep_tree##i = {&deep_kw##i.node, 80 + i}; \
    const parser_subtree_node_t deep##i = {                           \
        {kSubtree, nullptr, nullptr, "", 0}, &deep_tree##i, 0}
DEEP(12, &eol.node);
DEEP(11, &deep12.node);
DEEP(10, &deep11.node);
DEEP(9, &deep10.node);
DEEP(8, &deep9.node);
DEEP(7, &deep8.node);
DEEP(6, &deep7.node);
DEEP(5, &deep6.node);
DEEP(4, &deep5.node);
DEEP(3, &deep4.node);
DEEP(2, &deep3.node);
DEEP(1, &deep2.node);
#undef DEEP

// count <word>...: every word leaves an entry in the one block.
extern const parser_keyword_node_t count_kw;
const parser_node_t count_word = {kString, &count_word, &eol.node, "Word", 0};

KW(deep_kw, &deep1.node, nullptr, "deep", 9);
KW(count_kw, &count_word, &deep_kw.node, "count", 8);
KW(loop_kw, &loop_self.node, &count_kw.node, "loop", 7);
KW(port_kw, &port_names.node, &loop_kw.node, "port", 6);
KW(vlan_kw, &vlan_names.node, &port_kw.node, "vlan", 5);
KW(interface_kw, &if_name, &vlan_kw.node, "interface", 4);
KW(mac_kw, &mac_value, &interface_kw.node, "mac", 35);
KW(ip_kw, &ip_route.node, &mac_kw.node, "ip", 3);
KW(set_kw, &set_mtu.node, &ip_kw.node, "set", 2);
KW(show_kw, &show_interfaces.node, &set_kw.node, "show", 1);

#undef KW
#undef EOL

}  // namespace
}  // namespace grammar

inline const parser_tree_t kTree = {&grammar::show_kw.node, kOps};

// Lines that reach every part of the grammar.
inline const char *const kLines[] = {
    "show interfaces",
    "show interfaces eth0",
    "show version",
    "show clock",
    "set mtu 1500",
    "set offset -42",
    "set logging on",
    "set base 0x1000",
    "ip route 10.0.0.0 255.0.0.0 via 10.1.1.1",
    "ip route 10.0.0.0 8",
    "mac 00:11:22:aa:bb:cc",
    "interface eth0 mtu 1500 description uplink state up",
    "interface eth0 state down mtu 64",
    "vlan vlan20",
    "vlan all",
    "port eth1",
    "loop again again again",
    "deep a1 a2 a3 a4 a5 a6 a7 a8 a9 a10 a11 a12",
    "count a b c d e f g h i j k l m n o p q r s t u v w",
    "s",
    "interface eth0 mtu 1500 mtu 9000",
    "vlan v",
    "port e",
    "ip route 1.2.3",
    "set \"quoted text\" \\\\ \\\" end",
};

}  // namespace reliability

#endif  // CLIPARSE_TESTS_RELIABILITY_GRAMMAR_H
