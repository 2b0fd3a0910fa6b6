/*
 * router_modes.c - the grammar of router_modes.h: three trees, three modes.
 */
#include <stdio.h>
#include <string.h>

#include "router_modes.h"

/* Gives each router session its commands: three static node trees, one per mode, whose end-of-line
   nodes name the action to run. Actions hold no state of their own. They take the current session
   from the library and reach its router_session_t through the user pointer, which
   router_session_init sets, so that call must succeed before a line is run. Entering an interface
   stores its name in the session's state and hands it to the mode as its value, which later
   interface commands read back. Nodes are const and shared by all sessions. */
static router_session_t *state(void) {
    return (router_session_t *)parser_session_current()->user;
}

static void show_version(parser_config_t *context, parser_results_t *results,
                         void *arg) {
    (void)context, (void)results, (void)arg;
    parser_printf("cliparse router, version 1.0\n");
}

/* The mode and the value an action of that mode would read. */
static void show_mode(parser_config_t *context, parser_results_t *results,
                      void *arg) {
    (void)context, (void)results, (void)arg;
    parser_session_t *session = parser_session_current();
    /* The value is printed as a string, so a mode added here must be entered with either NULL or
       text. With NULL the separating space goes too: "mode exec", but "mode config-if eth1". */
    const char *value = (const char *)parser_session_mode_value(session);
    parser_printf("mode %s%s%s\n", parser_session_mode(session)->name,
                  value != NULL ? " " : "", value != NULL ? value : "");
}

/* A 34-line listing, as a router shows its configuration; pasted back in
 * config mode it configures the same (its '!' lines are comments). */
static void show_running(parser_config_t *context, parser_results_t *results,
                         void *arg) {
    (void)context, (void)results, (void)arg;
    /* Only the host name comes from the session. The length is 4 lines here, 7 times 4 in the loop
       and 2 at the end, 34 in all. */
    parser_printf("! cliparse router, version 1.0\n!\nhostname %s\n!\n",
                  state()->host);
    /* The blocks are made from n alone: n = 3 gives eth3, mtu 1503 and 10.0.0.3. No "exit" stands
       between them, so on pasting back each "interface" line after the first relies on config-if
       falling back to config. */
    for (int n = 1; n <= 7; n++)
        parser_printf("interface eth%d\n mtu 150%d\n ip address 10.0.0.%d\n!\n",
                      n, n, n);
    parser_printf("!\nend\n");
}

/* Leaves the session; a command file stops here too. */
static void quit(parser_config_t *context, parser_results_t *results,
                 void *arg) {
    (void)context, (void)results, (void)arg;
    /* This only records the request; the code that runs the session has to look at the flag. */
    state()->quit = 1;
    parser_session_stop_file(parser_session_current());
}

static void set_hostname(parser_config_t *context, parser_results_t *results,
                         void *arg) {
    (void)context, (void)arg;
    router_session_t *router = state();
    /* A name longer than 31 characters is cut to fit, and the prompt then shows the cut form. */
    snprintf(router->host, sizeof router->host, "%s",
             results->entries[0].value.string);
    parser_session_set_host(parser_session_current(), router->host);
}

/* The interface name is kept per stack depth, so the value of each
 * config-if frame stays valid while it is on the stack. */
static void enter_interface(parser_config_t *context,
                            parser_results_t *results, void *arg) {
    (void)context, (void)arg;
    parser_session_t *session = parser_session_current();
    /* The slot is picked by the depth before the new mode is entered. */
    char *name = state()->interfaces[session->depth];
    /* The size is taken from the array element because name is a pointer, whose own sizeof would
       be that of an address. */
    snprintf(name, sizeof state()->interfaces[0], "%s",
             results->entries[0].value.string);
    if (parser_session_enter_mode(session, &router_config_if_mode, name) != 0)
        parser_printf("Too many nested modes.\n");
}

/* An interface command: prints what it would configure. */
static void configure(parser_config_t *context, parser_results_t *results,
                      void *arg) {
    (void)context;
    const char *name = (const char *)parser_session_mode_value(
        parser_session_current());
    parser_printf("%s: %s", name, (const char *)arg);
    /* Taking the address is harmless when there are no results; both tests below check count
       before reading it. "shutdown" has no value and prints just "eth1: shutdown". */
    const parser_result_t *value = &results->entries[0];
    if (results->count > 0 && value->kind == PARSER_VALUE_UNSIGNED)
        parser_printf(" %llu", (unsigned long long)value->value.u64);
    /* The first octet sits in the highest byte: 0x0A000003 prints as 10.0.0.3. */
    if (results->count > 0 && value->kind == PARSER_VALUE_IPADDRESS)
        parser_printf(" %u.%u.%u.%u", (unsigned)(value->value.u64 >> 24) & 255,
                      (unsigned)(value->value.u64 >> 16) & 255,
                      (unsigned)(value->value.u64 >> 8) & 255,
                      (unsigned)value->value.u64 & 255);
    parser_printf("\n");
}

/* These numbers are the node types and also the indexes into ops. T_COUNT is one past T_KEYWORD,
   so a type with a higher number must be placed after it. */
enum { T_EOL = 2, T_STRING = 3, T_UNSIGNED = 5, T_IPADDRESS = 6,
       T_KEYWORD = PARSER_NODE_KEYWORD, T_COUNT };

/* Indexes without an initializer are zero-filled, so a node type needs its entry here before a
   tree uses it. */
static const parser_node_ops_t ops[T_COUNT] = {
    [T_EOL] = PARSER_NODE_OPS(end_of_line),
    [T_STRING] = PARSER_NODE_OPS(string),
    [T_UNSIGNED] = PARSER_NODE_OPS(unsigned_number),
    [T_IPADDRESS] = PARSER_NODE_OPS(ipaddress),
    [T_KEYWORD] = PARSER_NODE_OPS(keyword) };

#define EOL(name, action, arg)                                               \
    static const parser_end_of_line_node_t name = {                          \
        { T_EOL, NULL, NULL, "", 0 }, action, arg }
/* next is what may follow the word, alt is the next choice at the same position. Both take
   addresses of nodes already declared, so each tree is written from its leaves up and its head
   comes last. */
#define KEYWORD(name, word, next, alt, help)                                 \
    static const parser_keyword_node_t name = {                              \
        { T_KEYWORD, next, alt, help, 0 }, word, 0, 0, { 0 }, 0 }

/* ---- exec ---- */
EOL(eol_version, show_version, NULL);
EOL(eol_mode, show_mode, NULL);
EOL(eol_running, show_running, NULL);
/* The mode to enter travels as the action's argument; the cast drops const because that argument
   is a plain void pointer. */
EOL(eol_configure, parser_session_enter_action, (void *)&router_config_mode);
EOL(eol_debug, parser_debug, NULL);
EOL(eol_quit, quit, NULL);
/* The upper bound is written before the lower one: 9, then 0. */
static const parser_unsigned_number_node_t debug_level = {
    { T_UNSIGNED, &eol_debug.node, NULL, "Trace level", 0 }, 9, 0 };
KEYWORD(kw_parser, "parser", &debug_level.node, NULL, "The parser's trace");
/* Kept apart from kw_exit below, since in exec mode "exit" ends the session instead of leaving a
   mode. */
KEYWORD(kw_exit_exec, "exit", &eol_quit.node, NULL, "End the session");
KEYWORD(kw_debug, "debug", &kw_parser.node, &kw_exit_exec.node, "Debugging");
KEYWORD(kw_terminal, "terminal", &eol_configure.node, NULL,
        "From the terminal");
KEYWORD(kw_configure, "configure", &kw_terminal.node, &kw_debug.node,
        "Enter configuration mode");
KEYWORD(kw_running, "running-config", &eol_running.node, NULL,
        "The configuration in force");
KEYWORD(kw_mode, "mode", &eol_mode.node, &kw_running.node, "The current mode");
KEYWORD(kw_version, "version", &eol_version.node, &kw_mode.node,
        "Software version");
KEYWORD(kw_show, "show", &kw_version.node, &kw_configure.node,
        "Show running system information");
/* Following alt from the head gives the top-level words: show, configure, debug, exit. */
static const parser_tree_t exec_tree = { &kw_show.node, ops };

/* ---- config ---- */
EOL(eol_hostname, set_hostname, NULL);
EOL(eol_interface, enter_interface, NULL);
EOL(eol_exit, parser_session_exit_action, NULL);
EOL(eol_end, parser_session_end_action, NULL);
/* A string node has no extra fields, so it is a bare parser_node_t and is linked without ".node". */
static const parser_node_t host_name = {
    T_STRING, &eol_hostname.node, NULL, "This system's network name", 0 };
static const parser_node_t interface_name = {
    T_STRING, &eol_interface.node, NULL, "Interface name", 0 };
KEYWORD(kw_end, "end", &eol_end.node, NULL, "Return to exec mode");
/* This node and kw_end close the command lists of both config and config-if; a change to either,
   or a command chained after them, shows up in both modes. */
KEYWORD(kw_exit, "exit", &eol_exit.node, &kw_end.node,
        "Leave this mode");
KEYWORD(kw_interface, "interface", &interface_name, &kw_exit.node,
        "Configure an interface");
KEYWORD(kw_hostname, "hostname", &host_name, &kw_interface.node,
        "Set the system's network name");
static const parser_tree_t config_tree = { &kw_hostname.node, ops };

/* ---- config-if ---- */
EOL(eol_shutdown, configure, "shutdown");
EOL(eol_mtu, configure, "mtu");
EOL(eol_address, configure, "ip address");
static const parser_unsigned_number_node_t mtu_value = {
    { T_UNSIGNED, &eol_mtu.node, NULL, "Bytes", 0 }, 9216, 64 };
static const parser_ipaddress_node_t address_value = {
    { T_IPADDRESS, &eol_address.node, NULL, "IP address", 0 }, 0 };
KEYWORD(kw_address, "address", &address_value.node, NULL,
        "Set the IP address");
/* Joins the config list at its exit entry, which makes "exit" and "end" available here without
   second copies. */
KEYWORD(kw_ip, "ip", &kw_address.node, &kw_exit.node, "IP settings");
KEYWORD(kw_mtu, "mtu", &mtu_value.node, &kw_ip.node, "Largest packet");
KEYWORD(kw_shutdown, "shutdown", &eol_shutdown.node, &kw_mtu.node,
        "Turn the interface off");
static const parser_tree_t config_if_tree = { &kw_shutdown.node, ops };

const parser_mode_t router_exec_mode = {
    "exec", "#", &exec_tree, NULL, NULL, NULL };
/* Falling back to exec lets commands such as "show mode" work here, while "exit" is found in this
   mode's own tree first. */
const parser_mode_t router_config_mode = {
    "config", "(config)#", &config_tree, &router_exec_mode, &router_exec_mode,
    NULL };
const parser_mode_t router_config_if_mode = {
    "config-if", "(config-if)#", &config_if_tree, &router_config_mode,
    &router_config_mode, NULL };

/* Returns 0, or -1 when the library's set-up fails; by then router has been reset but not
   attached. The session keeps a pointer to router, so router must outlive it. */
int router_session_init(parser_session_t *session, router_session_t *router,
                        parser_config_t *context, editor_config_t *editor) {
    memset(router, 0, sizeof *router);
    snprintf(router->host, sizeof router->host, "router");
    if (parser_session_init(session, context, editor, &router_exec_mode) != 0)
        return -1;
    session->user = router;
    parser_session_set_host(session, router->host);
    return 0;
}
