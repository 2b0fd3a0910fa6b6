// A router-like command set shared by the engine tests: plain static node
// records and one operations table, as a client would write them.
//
//   show interfaces [brief | <word>]        show version
//   show clock | show users                 (an unchecked subtree, id 30)
//   set hostname <word>                     set logging on|off
//   shutdown                                (level 15)
//   interface <word> {mtu <word> | description <word> | state up|down}...
//       each option at most once: subtrees 41, 42, 43 with loop_check;
//       state's values sit in a nested subtree (id 60)
//   EXIT                                    (case-insensitive keyword)
//   debug-internal                          (hidden keyword)
//
// Keywords that leave an entry carry these result values; every end of
// line records the command's name and its results tree in actions().
#ifndef CLIPARSE_TESTS_GRAMMAR_FIXTURE_H
#define CLIPARSE_TESTS_GRAMMAR_FIXTURE_H

#include <string>
#include <vector>

#include "cliparse.h"
#include "grammar_parts.h"

namespace fixture {

// The library's node types and their table (grammar_parts.h), as
// fixture::kString, fixture::kOps.
using namespace grammar_parts;

// The results tree as text: K<value> keyword, S'<text>' string, B<0|1>
// boolean, T<id>{...} subtree block, ?<kind> anything else.
inline std::string describe(const parser_results_t *results) {
    std::string s;
    for (uint32_t i = 0; i < results->count && i < PARSER_MAX_RESULTS; i++) {
        const parser_result_t &e = results->entries[i];
        if (!s.empty())
            s += ' ';
        switch (e.kind) {
        case PARSER_VALUE_KEYWORD:
            s += "K" + std::to_string(e.value.u64);
            break;
        case PARSER_VALUE_STRING:
            s += "S'" + std::string(e.value.string) + "'";
            break;
        case PARSER_VALUE_BOOLEAN:
            s += "B" + std::to_string(e.value.u32);
            break;
        case PARSER_VALUE_SUBTREE:
            s += "T" + std::to_string(e.value.u64) + "{" +
                 (e.subtree != nullptr ? describe(e.subtree) : "null") + "}";
            break;
        default:
            s += "?" + std::to_string(e.kind);
        }
    }
    return s;
}

// What the actions saw, in order: "<command>: <describe(results)>".
inline std::vector<std::string> &actions() {
    static std::vector<std::string> seen;
    return seen;
}

inline void record(parser_config_t * /*context*/, parser_results_t *results,
                   void *arg) {
    actions().push_back(std::string(static_cast<const char *>(arg)) + ": " +
                        describe(results));
}

namespace {

inline parser_end_of_line_node_t end_of_line(const char *command) {
    return {{kEndOfLine, nullptr, nullptr, "", 0},
            record,
            const_cast<char *>(command)};
}

// show ...
// clang-format off
const parser_end_of_line_node_t show_if_eol = end_of_line("show interfaces");
const parser_end_of_line_node_t show_if_brief_eol =
    end_of_line("show interfaces brief");
const parser_node_t show_if_name = {kString, &show_if_eol.node,
                                    &show_if_eol.node, "Interface name", 0};
const parser_keyword_node_t show_if_brief = {
    {kKeyword, &show_if_brief_eol.node, &show_if_name, "Brief summary", 0},
    "brief", 0, 1, {11}, 0};
const parser_end_of_line_node_t show_version_eol = end_of_line("show version");
const parser_end_of_line_node_t show_clock_eol = end_of_line("show clock");
const parser_end_of_line_node_t show_users_eol = end_of_line("show users");
const parser_keyword_node_t show_users = {
    {kKeyword, &show_users_eol.node, nullptr, "Logged-in users", 0},
    "users", 0, 1, {14}, 0};
const parser_keyword_node_t show_clock = {
    {kKeyword, &show_clock_eol.node, &show_users.node, "System clock", 0},
    "clock", 0, 1, {13}, 0};
const parser_subtree_t show_extra_tree = {&show_clock.node, 30};
const parser_subtree_node_t show_extra = {
    {kSubtree, nullptr, nullptr, "not shown", 0}, &show_extra_tree, 0};
const parser_keyword_node_t show_version = {
    {kKeyword, &show_version_eol.node, &show_extra.node, "Software version",
     0},
    "version", 0, 1, {12}, 0};
const parser_keyword_node_t show_interfaces = {
    {kKeyword, &show_if_brief.node, &show_version.node, "Interface status",
     0},
    "interfaces", 0, 1, {10}, 0};

// set ...
const parser_end_of_line_node_t set_hostname_eol = end_of_line("set hostname");
const parser_end_of_line_node_t set_logging_eol = end_of_line("set logging");
const parser_node_t set_hostname_name = {kString, &set_hostname_eol.node,
                                         nullptr, "New host name", 0};
const parser_boolean_node_t set_logging_value = {
    {kBoolean, &set_logging_eol.node, nullptr, "Logging on or off", 0},
    nullptr, nullptr};
const parser_keyword_node_t set_logging = {
    {kKeyword, &set_logging_value.node, nullptr, "Logging", 0},
    "logging", 0, 1, {21}, 0};
const parser_keyword_node_t set_hostname = {
    {kKeyword, &set_hostname_name, &set_logging.node, "Host name", 0},
    "hostname", 0, 1, {20}, 0};
// clang-format on

// interface <word> options...
// clang-format off
const parser_end_of_line_node_t if_eol = end_of_line("interface");
const parser_keyword_node_t state_down = {
    {kKeyword, nullptr, nullptr, "Administratively down", 0},
    "down", 0, 1, {62}, 0};
const parser_keyword_node_t state_up = {
    {kKeyword, nullptr, &state_down.node, "Administratively up", 0},
    "up", 0, 1, {61}, 0};
const parser_subtree_t state_values_tree = {&state_up.node, 60};
const parser_subtree_node_t state_values = {
    {kSubtree, nullptr, nullptr, "", 0}, &state_values_tree, 0};
const parser_keyword_node_t opt_state_kw = {
    {kKeyword, &state_values.node, nullptr, "Administrative state", 0},
    "state", 0, 1, {52}, 0};
const parser_node_t opt_desc_text = {kString, nullptr, nullptr,
                                     "Description text", 0};
const parser_keyword_node_t opt_desc_kw = {
    {kKeyword, &opt_desc_text, nullptr, "Interface description", 0},
    "description", 0, 1, {51}, 0};
const parser_node_t opt_mtu_value = {kString, nullptr, nullptr, "MTU in bytes",
                                     0};
const parser_keyword_node_t opt_mtu_kw = {
    {kKeyword, &opt_mtu_value, nullptr, "Maximum transfer unit", 0},
    "mtu", 0, 1, {50}, 0};
GRAMMAR_PARTS_INTERFACE_OPTIONS(&if_eol.node);

// The root list.
const parser_end_of_line_node_t shutdown_eol = end_of_line("shutdown");
const parser_end_of_line_node_t exit_eol = end_of_line("exit");
const parser_end_of_line_node_t debug_eol = end_of_line("debug-internal");
const parser_keyword_node_t debug_internal = {
    {kKeyword, &debug_eol.node, nullptr, "Internal debugging", 0},
    "debug-internal", 1, 1, {99}, 0};
const parser_keyword_node_t exit_kw = {
    {kKeyword, &exit_eol.node, &debug_internal.node, "Leave the shell", 0},
    "exit", 0, 1, {5}, 1};
const parser_keyword_node_t interface_kw = {
    {kKeyword, &if_name, &exit_kw.node, "Configure an interface", 0},
    "interface", 0, 1, {4}, 0};
const parser_keyword_node_t shutdown_kw = {
    {kKeyword, &shutdown_eol.node, &interface_kw.node, "Stop the system", 15},
    "shutdown", 0, 1, {3}, 0};
const parser_keyword_node_t set_kw = {
    {kKeyword, &set_hostname.node, &shutdown_kw.node, "Set a parameter", 0},
    "set", 0, 1, {2}, 0};
const parser_keyword_node_t show_kw = {
    {kKeyword, &show_interfaces.node, &set_kw.node, "Show system state", 0},
    "show", 0, 1, {1}, 0};

const parser_tree_t kRouter = {&show_kw.node, kOps};
// clang-format on

}  // namespace
}  // namespace fixture

#endif  // CLIPARSE_TESTS_GRAMMAR_FIXTURE_H
