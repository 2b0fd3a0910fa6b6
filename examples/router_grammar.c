/*
 * router_grammar.c - the demo shell's command language written directly as
 * node records, the way a client without the grammar compiler writes it.
 *
 * The shell itself uses router.cli, compiled by cliparse-gen; this file is
 * its exec mode by hand, kept as the guide's example of the records
 * (docs/guide.md quotes it) and compiled with the examples.  The callbacks
 * are the shell's, declared by the header generated from router.cli; where
 * the compiler gives an action typed arguments, an action here reads them
 * from the result blocks and calls it.
 */
#include <stddef.h>
#include <stdint.h>

#include "cliparse.h"
#include "router.h"

/* Values that keywords leave in the results. */
enum { TAG_BRIEF = 1, TAG_COUNT, TAG_SIZE };

#define PRIVILEGED 15

extern const parser_tree_t router_tree_in_c;

/* ------------------------------------------------------------------------
 * Reading the result blocks
 *
 * Every node that stores a value leaves an entry, in the order of the
 * words; a subtree leaves an entry whose own block holds its words' entries.
 * ------------------------------------------------------------------------ */

/* The last entry of a kind in a block or the blocks nested in it, or null. */
static const parser_result_t *find_entry(const parser_results_t *results,
                                         uint32_t kind) {
    const parser_result_t *found = NULL;
    for (uint32_t i = 0; i < results->count; i++) {
        const parser_results_t *inner = parser_get_result_subtree(results, i);
        const parser_result_t *nested =
            inner != NULL ? find_entry(inner, kind) : NULL;
        if (nested != NULL)
            found = nested;
        else if (results->entries[i].kind == kind)
            found = &results->entries[i];
    }
    return found;
}

/* The keyword with that tag: its block, and its index there in *index. */
static const parser_results_t *find_keyword(const parser_results_t *results,
                                            uint64_t tag, uint32_t *index) {
    for (uint32_t i = 0; i < results->count; i++) {
        const parser_results_t *inner = parser_get_result_subtree(results, i);
        const parser_results_t *nested =
            inner != NULL ? find_keyword(inner, tag, index) : NULL;
        if (nested != NULL)
            return nested;
        if (results->entries[i].kind == PARSER_VALUE_KEYWORD &&
            results->entries[i].value.u64 == tag) {
            *index = i;
            return results;
        }
    }
    return NULL;
}

/* The entry after the keyword with that tag (its number), or null. */
static const parser_result_t *value_after(const parser_results_t *results,
                                          uint64_t tag) {
    uint32_t index = 0;
    const parser_results_t *block = find_keyword(results, tag, &index);
    return block != NULL && index + 1 < block->count
               ? &block->entries[index + 1] : NULL;
}

/* The generated name keywords leave the table index in the generated
 * subtree's own block. */
static const parser_results_t *interface_names(
    const parser_results_t *results) {
    for (uint32_t i = 0; i < results->count; i++) {
        const parser_results_t *inner = parser_get_result_subtree(results, i);
        if (inner == NULL)
            continue;
        if (results->entries[i].value.u64 == PARSER_DYN_SUBTREE_ID)
            return inner->count > 0 ? inner : NULL;
        const parser_results_t *nested = interface_names(inner);
        if (nested != NULL)
            return nested;
    }
    return NULL;
}

static void show_interfaces_from_blocks(parser_config_t *context,
                                        parser_results_t *results,
                                        void *arg) {
    uint32_t index;
    const parser_results_t *names = interface_names(results);
    struct show_interfaces_args args = {
        names != NULL, names != NULL ? names->entries[0].value.u64 : 0,
        find_keyword(results, TAG_BRIEF, &index) != NULL };
    show_interfaces(context, &args, arg);
}

static void show_memory_from_blocks(parser_config_t *context,
                                    parser_results_t *results, void *arg) {
    struct show_memory_args args = {
        find_entry(results, PARSER_VALUE_ADDRESS)->value.address };
    show_memory(context, &args, arg);
}

/* The host node leaves the host's address, as the address node does; an
 * option's value follows its keyword in the option subtree's block. */
static void ping_from_blocks(parser_config_t *context,
                             parser_results_t *results, void *arg) {
    const parser_result_t *count = value_after(results, TAG_COUNT);
    const parser_result_t *size = value_after(results, TAG_SIZE);
    struct ping_args args = {
        .has_address = true,
        .address =
            (uint32_t)find_entry(results, PARSER_VALUE_IPADDRESS)->value.u64,
        .has_count = count != NULL,
        .count = count != NULL ? count->value.u64 : 0,
        .has_size = size != NULL,
        .size = size != NULL ? size->value.u64 : 0 };
    ping(context, &args, arg);
}

/* ------------------------------------------------------------------------
 * The grammar
 *
 * Row N of the operations table serves every node of type N.  Three type
 * numbers are fixed by the library (dynamic 1, dyn_subtree 4, keyword 9);
 * the others are this shell's choice.
 * ------------------------------------------------------------------------ */

enum node_type {
    T_DYNAMIC = PARSER_NODE_DYNAMIC,         /* 1 */
    T_EOL = 2,
    T_UNSIGNED = 3,
    T_DYN_SUBTREE = PARSER_NODE_DYN_SUBTREE, /* 4 */
    T_STRING = 5,
    T_BOOLEAN = 6,
    T_IPADDRESS = 7,
    T_IPMASK = 8,
    T_KEYWORD = PARSER_NODE_KEYWORD,         /* 9 */
    T_ETHADDRESS = 10,
    T_SUBTREE = 11,
    T_SIGNED = 12,
    T_ADDRESS = 13,
    T_COUNT
};

/* Row N of the operations table serves the nodes of type N. */
static const parser_node_ops_t node_ops[T_COUNT] = {
    [T_DYNAMIC] = PARSER_NODE_OPS(dynamic),
    [T_EOL] = PARSER_NODE_OPS(end_of_line),
    [T_UNSIGNED] = PARSER_NODE_OPS(unsigned_number),
    [T_DYN_SUBTREE] = PARSER_NODE_OPS(dyn_subtree),
    [T_STRING] = PARSER_NODE_OPS(string),
    [T_BOOLEAN] = PARSER_NODE_OPS(boolean),
    [T_IPADDRESS] = PARSER_NODE_OPS(ipaddress),
    [T_IPMASK] = PARSER_NODE_OPS(ipmask),
    [T_KEYWORD] = PARSER_NODE_OPS(keyword),
    [T_ETHADDRESS] = PARSER_NODE_OPS(ethaddress),
    [T_SUBTREE] = PARSER_NODE_OPS(subtree),
    [T_SIGNED] = PARSER_NODE_OPS(signed_number),
    [T_ADDRESS] = PARSER_NODE_OPS(address),
};

/* One node per line: the variable, then the node's own fields, then where
 * the next word goes (next), the next choice at this word (alt), the help
 * text and the privilege level. */
#define KEYWORD(var, text, next, alt, help, level)                          \
    static const parser_keyword_node_t var = {                              \
        { T_KEYWORD, next, alt, help, level }, text, 0, 0, { 0 }, 1 }
#define TAGGED_KEYWORD(var, text, tag, next, alt, help, level)              \
    static const parser_keyword_node_t var = {                              \
        { T_KEYWORD, next, alt, help, level }, text, 0, 1, { tag }, 1 }
#define EOL(var, action, arg)                                               \
    static const parser_end_of_line_node_t var = {                          \
        { T_EOL, NULL, NULL, "", 0 }, action, arg }
#define UNSIGNED(var, min, max, next, alt, help)                            \
    static const parser_unsigned_number_node_t var = {                      \
        { T_UNSIGNED, next, alt, help, 0 }, max, min }
#define SIGNED(var, min, max, next, alt, help)                              \
    static const parser_signed_number_node_t var = {                        \
        { T_SIGNED, next, alt, help, 0 }, max, min }
#define PLAIN(var, type, next, alt, help)                                   \
    static const parser_node_t var = { type, next, alt, help, 0 }
#define INTERFACE_NAME(var, id, next, alt)                                  \
    static const parser_dyn_subtree_node_t var = {                          \
        { T_DYN_SUBTREE, next, alt, "Interface name", 0 }, NULL, 0,         \
        generate_interface_names, 0, id }

#define N(var) (&(var).node)

/* show ... */
EOL(eol_show_interfaces, show_interfaces_from_blocks, NULL);
TAGGED_KEYWORD(kw_brief_after_name, "brief", TAG_BRIEF, N(eol_show_interfaces),
               N(eol_show_interfaces), "One line per interface", 0);
TAGGED_KEYWORD(kw_brief, "brief", TAG_BRIEF, N(eol_show_interfaces),
               N(eol_show_interfaces), "One line per interface", 0);
INTERFACE_NAME(show_if_name, 3, N(kw_brief_after_name), N(kw_brief));
EOL(eol_show_version, show_version, NULL);
EOL(eol_show_hosts, show_hosts, NULL);
EOL(eol_show_clock, show_clock, NULL);
EOL(eol_show_history, show_history, NULL);
EOL(eol_show_running, show_running_config, NULL);
EOL(eol_show_memory, show_memory_from_blocks, NULL);
static const parser_address_node_t memory_address = {
    { T_ADDRESS, N(eol_show_memory), NULL, "Address to look up", 0 },
    UINTPTR_MAX, 0 };
KEYWORD(kw_memory, "memory", N(memory_address), NULL,
        "Which table an address lies in", PRIVILEGED);
KEYWORD(kw_running, "running-config", N(eol_show_running), N(kw_memory),
        "The configuration as commands", PRIVILEGED);
KEYWORD(kw_clock, "clock", N(eol_show_clock), N(kw_running),
        "The time of day", 0);
KEYWORD(kw_history, "history", N(eol_show_history), N(kw_clock),
        "The lines typed before", 0);
KEYWORD(kw_hosts, "hosts", N(eol_show_hosts), N(kw_history),
        "The host table", 0);
KEYWORD(kw_interfaces, "interfaces", N(show_if_name), N(kw_hosts),
        "Interface status and settings", 0);
KEYWORD(kw_version, "version", N(eol_show_version), N(kw_interfaces),
        "Software version", 0);

/* ping <ip address | host> [count <1-100>] [size <36-18024>]: each option is
 * a subtree with loop_check set, and every path inside one ends, so the line
 * goes back to the option list until an option has been used once. */
EOL(eol_ping, ping_from_blocks, NULL);
static const parser_subtree_node_t opt_size;
UNSIGNED(count_value, 1, 100, NULL, NULL, "Echos to send");
TAGGED_KEYWORD(kw_count, "count", TAG_COUNT, N(count_value), NULL,
               "Number of echos", 0);
static const parser_subtree_t count_subtree = { N(kw_count), 1 };
static const parser_subtree_node_t opt_count = {
    { T_SUBTREE, N(opt_count), N(opt_size), "", 0 }, &count_subtree, 1 };
UNSIGNED(size_value, 36, 18024, NULL, NULL, "Bytes per echo");
TAGGED_KEYWORD(kw_size, "size", TAG_SIZE, N(size_value), NULL,
               "Size of each echo", 0);
static const parser_subtree_t size_subtree = { N(kw_size), 2 };
static const parser_subtree_node_t opt_size = {
    { T_SUBTREE, N(opt_count), N(eol_ping), "", 0 }, &size_subtree, 1 };
static const parser_dynamic_node_t ping_host = {
    { T_DYNAMIC, N(opt_count), NULL, "Host", 0 }, &host_choice_ops };
static const parser_ipaddress_node_t ping_target = {
    { T_IPADDRESS, N(opt_count), N(ping_host), "Destination", 0 }, 0 };

/* The remaining commands. */
EOL(eol_debug, parser_debug, NULL);
UNSIGNED(debug_level, 0, 9, N(eol_debug), NULL, "Trace level (0: off)");
KEYWORD(kw_debug_parser, "parser", N(debug_level), NULL,
        "Trace the command parser", PRIVILEGED);

EOL(eol_configure, configure, NULL);
KEYWORD(kw_terminal_config, "terminal", N(eol_configure), NULL,
        "From the terminal", 0);
EOL(eol_enable, enable, NULL);
EOL(eol_monitor_on, set_monitor, (void *)(intptr_t)1);
EOL(eol_monitor_off, set_monitor, NULL);
KEYWORD(kw_monitor_off, "monitor", N(eol_monitor_off), NULL,
        "Stop the notices", 0);
KEYWORD(kw_terminal_no, "no", N(kw_monitor_off), NULL, "Undo a setting", 0);
KEYWORD(kw_monitor, "monitor", N(eol_monitor_on), N(kw_terminal_no),
        "Show notices on this terminal", 0);
EOL(eol_disable, disable, NULL);
EOL(eol_exit, leave, NULL);

/* The top level, in the order `?` does not care about (help is sorted). */
KEYWORD(kw_exit, "exit", N(eol_exit), NULL, "Leave the shell", 0);
KEYWORD(kw_disable, "disable", N(eol_disable), N(kw_exit),
        "Back to user mode", PRIVILEGED);
KEYWORD(kw_terminal, "terminal", N(kw_monitor), N(kw_disable),
        "Terminal settings", 0);
KEYWORD(kw_enable, "enable", N(eol_enable), N(kw_terminal),
        "Privileged mode", 0);
KEYWORD(kw_debug, "debug", N(kw_debug_parser), N(kw_enable), "Debugging",
        PRIVILEGED);
KEYWORD(kw_configure, "configure", N(kw_terminal_config), N(kw_debug),
        "Enter configuration mode", PRIVILEGED);
KEYWORD(kw_ping, "ping", N(ping_target), N(kw_configure),
        "Send echo messages", 0);
KEYWORD(kw_show, "show", N(kw_version), N(kw_ping), "Show running system "
        "information", 0);

const parser_tree_t router_tree_in_c = { N(kw_show), node_ops };
