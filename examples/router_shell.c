/*
 * router_shell.c - a small router-like device shell built on cliparse.
 *
 * Plain C11: the command language is router.cli, compiled by cliparse-gen
 * into static const data (router.c, router.h), the state the commands
 * change lives in a few tables, and the library's editor reads the
 * lines (history, TAB, '?', the error caret).  Standard input may also be a
 * pipe or a file, so a command file can be replayed:
 *
 *     ./router-shell < session.txt
 *
 * Commands at level 0 (user mode):
 *     show version | interfaces [<name>] [brief] | hosts | clock
 *     ping <ip address | host> [count <1-100>] [size <36-18024>]
 *     show history, terminal [no] monitor, enable, exit
 * and at level 15 (after `enable`) also:
 *     interface <name> | loopback <0-7>  followed by
 *         ip address <ip address> <ip mask | prefix length>
 *         mac-address <Ethernet address> | mtu <68-9216>
 *         description "<free text>" | shutdown
 *     no interface <name> shutdown, no ip host <host>
 *     ip host <word> <ip address>, hostname <word>
 *     clock timezone <word> <-12-14>, show running-config,
 *     show memory <address>
 *     logging console-commands on|off, debug parser <0-9>, disable,
 *     enable secret <word>  (then `enable` on a terminal asks for it)
 *
 * On a terminal the editor's options are all on: arrow, Home, End and
 * Delete keys, Control-C cancels the line, Control-Z leaves privileged
 * mode, UTF-8 text, resizing, and notices printed above the line (every
 * few seconds after `terminal monitor`).
 */
#define _POSIX_C_SOURCE 200809L /* gmtime_r, strncasecmp, isatty, poll */

#include <ctype.h>
#include <errno.h>
#include <poll.h>
#include <inttypes.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include "cliparse.h"
#include "router.h" /* the grammar, compiled from router.cli */

#define USER_LEVEL 0
#define PRIVILEGED 15

/* ------------------------------------------------------------------------
 * The shell's state
 * ------------------------------------------------------------------------ */

enum {
    MAX_INTERFACES = 12,
    MAX_HOSTS = 8,
    NAME_SIZE = 16,
    DEFAULT_MTU = 1500
};

struct interface {
    char name[NAME_SIZE];
    char description[PARSER_DYN_HELP_SIZE];
    uint32_t address, mask;
    uint8_t mac[6];
    uint32_t mtu;
    int shutdown;
    int in_use;
};

struct host {
    char name[PARSER_DYN_KEYWORD_SIZE];
    uint32_t address;
    int in_use;
};

static struct interface interfaces[MAX_INTERFACES] = {
    { "eth0", "", 0, 0, { 2, 0, 0x5e, 0x10, 0, 1 }, DEFAULT_MTU, 0, 1 },
    { "eth1", "", 0, 0, { 2, 0, 0x5e, 0x10, 0, 2 }, DEFAULT_MTU, 1, 1 },
    { "eth2", "", 0, 0, { 2, 0, 0x5e, 0x10, 0, 3 }, DEFAULT_MTU, 1, 1 },
    { "mgmt0", "Management port", 0xC0A80001u, 0xFFFFFF00u,
      { 2, 0, 0x5e, 0x10, 0, 4 }, DEFAULT_MTU, 0, 1 },
};
static struct host hosts[MAX_HOSTS];
static char hostname[NAME_SIZE] = "router";
static char timezone_name[NAME_SIZE] = "UTC";
static int64_t timezone_hours;
static int running = 1;

/* ------------------------------------------------------------------------
 * Reading the results of a command
 * ------------------------------------------------------------------------ */

/* Values that keywords leave in the results (save_result set). */
enum { TAG_LOOPBACK = 1, TAG_BRIEF, TAG_COUNT, TAG_SIZE };

/* The last entry of a kind in a block, or null. */
static const parser_result_t *last_entry(const parser_results_t *results,
                                         uint32_t kind) {
    const parser_result_t *found = NULL;
    for (uint32_t i = 0; i < results->count; i++)
        if (results->entries[i].kind == kind)
            found = &results->entries[i];
    return found;
}

/* The 64-bit value of that entry; the grammar guarantees it is there. */
static uint64_t last_value(const parser_results_t *results, uint32_t kind) {
    return last_entry(results, kind)->value.u64;
}

static int has_keyword(const parser_results_t *results, uint64_t tag) {
    for (uint32_t i = 0; i < results->count; i++)
        if (results->entries[i].kind == PARSER_VALUE_KEYWORD &&
            results->entries[i].value.u64 == tag)
            return 1;
    return 0;
}

static struct interface *loopback(uint64_t number) {
    char name[NAME_SIZE];
    snprintf(name, sizeof name, "lo%" PRIu64, number);
    struct interface *free_slot = NULL;
    for (int i = 0; i < MAX_INTERFACES; i++) {
        if (interfaces[i].in_use && strcmp(interfaces[i].name, name) == 0)
            return &interfaces[i];
        if (!interfaces[i].in_use && free_slot == NULL)
            free_slot = &interfaces[i];
    }
    if (free_slot != NULL) {
        memset(free_slot, 0, sizeof *free_slot);
        snprintf(free_slot->name, sizeof free_slot->name, "%s", name);
        free_slot->mtu = DEFAULT_MTU;
        free_slot->in_use = 1;
    }
    return free_slot;
}

/* The interface a command names: a generated name keyword (its value is the
 * table index, inside the generated subtree's own block) or `loopback N`. */
static struct interface *chosen_interface(const parser_results_t *results) {
    for (uint32_t i = 0; i < results->count; i++) {
        const parser_result_t *entry = &results->entries[i];
        if (entry->kind == PARSER_VALUE_SUBTREE &&
            entry->value.u64 == PARSER_DYN_SUBTREE_ID) {
            const parser_results_t *names =
                parser_get_result_subtree(results, i);
            if (names != NULL && names->count > 0)
                return &interfaces[names->entries[0].value.u64];
        }
        if (entry->kind == PARSER_VALUE_KEYWORD &&
            entry->value.u64 == TAG_LOOPBACK && i + 1 < results->count) {
            struct interface *lo = loopback(results->entries[i + 1].value.u64);
            if (lo == NULL)
                parser_printf("%% No room for another interface\n");
            return lo;
        }
    }
    return NULL;
}

static void format_ip(uint32_t address, char text[16]) {
    snprintf(text, 16, "%u.%u.%u.%u", (unsigned)(address >> 24),
             (unsigned)(address >> 16 & 255), (unsigned)(address >> 8 & 255),
             (unsigned)(address & 255));
}

static int prefix_length(uint32_t mask) {
    int bits = 0;
    while (bits < 32 && (mask & (0x80000000u >> bits)))
        bits++;
    return bits;
}

/* ------------------------------------------------------------------------
 * The host table as a dynamic node
 *
 * The callbacks answer for the names in `hosts`: a name matches a word that
 * is a prefix of it (ignoring case).  Heading a list (`no ip host <host>`)
 * they report through the context's dynamic answer fields; inside a list
 * (`ping <host>`) through the match kind, beside the ipaddress node.
 * ------------------------------------------------------------------------ */

/* Hosts whose name begins with the word; the first one's index in *first,
 * and *exact set when a name equals the word. */
static int matching_hosts(const char *word, int *first, int *exact) {
    size_t length = strlen(word);
    int count = 0;
    *first = -1;
    *exact = 0;
    for (int i = 0; i < MAX_HOSTS; i++) {
        if (!hosts[i].in_use || strncasecmp(hosts[i].name, word, length) != 0)
            continue;
        if (hosts[i].name[length] == '\0') {
            *first = i;
            *exact = 1;
            return 1;
        }
        if (count++ == 0)
            *first = i;
    }
    return count;
}

/* The matching names become the level's completion candidates. */
static int collect_candidates(const char *word, parser_config_t *context) {
    size_t length = strlen(word);
    int count = 0;
    for (int i = 0; i < MAX_HOSTS && count < PARSER_MAX_CANDIDATES; i++)
        if (hosts[i].in_use && strncasecmp(hosts[i].name, word, length) == 0)
            context->dyn_candidates[count++] = hosts[i].name;
    return count;
}

/* Stores the chosen host: its index for `no ip host`, its address (as an
 * ipaddress node would) for `ping`. */
static int store_host(const char *word, parser_config_t *context,
                      parser_results_t *results, uint32_t kind) {
    int first, exact;
    int count = matching_hosts(word, &first, &exact);
    if (count != 1) {
        parser_error(context, "%% Host name '%s' is %s.", word,
                     count == 0 ? "unknown" : "ambiguous");
        return 0;
    }
    if (results->count < PARSER_MAX_RESULTS) {
        parser_result_t *entry = &results->entries[results->count++];
        entry->kind = kind;
        entry->value.u64 = kind == PARSER_VALUE_IPADDRESS
                               ? hosts[first].address : (uint64_t)first;
    }
    return 1;
}

static int host_level_parse(const char *word, const parser_node_t *node,
                            parser_config_t *context,
                            parser_results_t *results, int *match) {
    (void)node;
    int first, exact;
    int count = matching_hosts(word, &first, &exact);
    *match = count > 0 ? PARSER_MATCH_EXACT : PARSER_MATCH_NONE;
    if (results != NULL)
        return store_host(word, context, results, PARSER_VALUE_UNSIGNED);
    /* A unique prefix counts as exact; several make the word ambiguous. */
    context->dyn_exact = count;
    context->dyn_possible = collect_candidates(word, context);
    context->dyn_no_match = 0;
    return count > 0;
}

static const char *host_level_expand(const char *word,
                                     const parser_node_t *node,
                                     parser_config_t *context, int *match) {
    (void)node;
    int count = collect_candidates(word, context);
    context->dyn_exact = count;
    context->dyn_possible = count;
    *match = count > 0 ? PARSER_MATCH_EXACT : PARSER_MATCH_NONE;
    return count == 1 ? context->dyn_candidates[0] : NULL;
}

/* Help lists the hosts the context's word selects, or all of them. */
static void host_help(const parser_node_t *node, parser_config_t *context) {
    int first, exact;
    const char *word = context->word;
    if (word == NULL || word[0] == '\r' || word[0] == '<' ||
        matching_hosts(word, &first, &exact) == 0)
        word = "";
    for (int i = 0; i < MAX_HOSTS; i++) {
        char help[PARSER_DYN_HELP_SIZE], ip[16];
        if (!hosts[i].in_use ||
            strncasecmp(hosts[i].name, word, strlen(word)) != 0)
            continue;
        format_ip(hosts[i].address, ip);
        snprintf(help, sizeof help, "%s (%s)", node->help, ip);
        parser_display_help_text(hosts[i].name, 0, help, context);
    }
}

static void host_debug(const parser_node_t *node) {
    (void)node;
    parser_printf("NODE: Host table\n");
}

static int host_choice_parse(const char *word, const parser_node_t *node,
                             parser_config_t *context,
                             parser_results_t *results, int *match) {
    (void)node;
    int first, exact;
    int count = matching_hosts(word, &first, &exact);
    *match = exact ? PARSER_MATCH_EXACT
             : count > 0 ? PARSER_MATCH_PARTIAL : PARSER_MATCH_NONE;
    if (results != NULL)
        return store_host(word, context, results, PARSER_VALUE_IPADDRESS);
    return count > 0;
}

static const char *host_choice_expand(const char *word,
                                      const parser_node_t *node,
                                      parser_config_t *context, int *match) {
    (void)node;
    (void)context;
    int first, exact;
    int count = matching_hosts(word, &first, &exact);
    *match = count == 1 ? PARSER_MATCH_EXACT
             : count > 1 ? PARSER_MATCH_PARTIAL : PARSER_MATCH_NONE;
    return count == 1 ? hosts[first].name : NULL;
}

const parser_dynamic_ops_t host_level_ops = {
    host_level_parse, host_level_expand, host_help, host_debug };
const parser_dynamic_ops_t host_choice_ops = {
    host_choice_parse, host_choice_expand, host_help, host_debug };

/* ------------------------------------------------------------------------
 * Interface names as a generated subtree
 * ------------------------------------------------------------------------ */

/* Builds one keyword per interface in use; each leaves its table index. */
int generate_interface_names(const parser_node_t *node,
                             parser_config_t *context,
                             parser_node_t **header) {
    parser_dyn_entry_t entries[MAX_INTERFACES];
    uint32_t count = 0;
    memset(entries, 0, sizeof entries);
    for (int i = 0; i < MAX_INTERFACES; i++) {
        const struct interface *intf = &interfaces[i];
        if (!intf->in_use)
            continue;
        parser_dyn_entry_t *entry = &entries[count++];
        snprintf(entry->keyword, sizeof entry->keyword, "%s", intf->name);
        snprintf(entry->help, sizeof entry->help, "%s",
                 intf->description[0] != '\0' ? intf->description
                 : strncmp(intf->name, "lo", 2) == 0 ? "Loopback interface"
                                                     : "Ethernet interface");
        entry->result_value.u64 = (uint64_t)i;
        entry->save_result = 1;
    }
    *header = parser_construct_dyn_subtree(node, context, count, entries);
    return *header != NULL ? 0 : 1;
}

/* ------------------------------------------------------------------------
 * Actions
 * ------------------------------------------------------------------------ */

void show_version(parser_config_t *context, parser_results_t *results,
                  void *arg) {
    (void)context, (void)results, (void)arg;
    int count = 0;
    for (int i = 0; i < MAX_INTERFACES; i++)
        count += interfaces[i].in_use;
    parser_printf("cliparse demo router, cliparse %s (%s)\n",
                  parser_build_stamp.release, parser_build_stamp.build);
    parser_printf("%s has %d interfaces\n", hostname, count);
}

static void print_interface(const struct interface *intf, int brief) {
    char ip[16] = "unassigned";
    if (intf->address != 0)
        format_ip(intf->address, ip);
    if (brief) {
        parser_printf("%-8s %-15s %s\n", intf->name, ip,
                      intf->shutdown ? "administratively down" : "up");
        return;
    }
    parser_printf("%s is %s\n", intf->name,
                  intf->shutdown ? "administratively down" : "up");
    if (intf->description[0] != '\0')
        parser_printf("  Description: %s\n", intf->description);
    parser_printf("  Hardware address %02x:%02x:%02x:%02x:%02x:%02x, MTU %u\n",
                  intf->mac[0], intf->mac[1], intf->mac[2], intf->mac[3],
                  intf->mac[4], intf->mac[5], (unsigned)intf->mtu);
    if (intf->address != 0)
        parser_printf("  Internet address %s/%d\n", ip,
                      prefix_length(intf->mask));
}

void show_interfaces(parser_config_t *context, parser_results_t *results,
                     void *arg) {
    (void)context, (void)arg;
    const struct interface *only = chosen_interface(results);
    int brief = has_keyword(results, TAG_BRIEF);
    if (brief)
        parser_printf("%-8s %-15s %s\n", "Name", "Address", "Status");
    for (int i = 0; i < MAX_INTERFACES; i++)
        if (interfaces[i].in_use && (only == NULL || only == &interfaces[i]))
            print_interface(&interfaces[i], brief);
}

void show_hosts(parser_config_t *context, parser_results_t *results,
                void *arg) {
    (void)context, (void)results, (void)arg;
    for (int i = 0; i < MAX_HOSTS; i++) {
        char ip[16];
        if (!hosts[i].in_use)
            continue;
        format_ip(hosts[i].address, ip);
        parser_printf("%-31s %s\n", hosts[i].name, ip);
    }
}

void show_clock(parser_config_t *context, parser_results_t *results,
                void *arg) {
    (void)context, (void)results, (void)arg;
    time_t now = time(NULL) + (time_t)(timezone_hours * 3600);
    struct tm tm;
    char text[64];
    gmtime_r(&now, &tm);
    strftime(text, sizeof text, "%H:%M:%S %a %b %d %Y", &tm);
    parser_printf("%s %s\n", text, timezone_name);
}

/* The configuration as the commands that recreate it. */
void show_running_config(parser_config_t *context,
                         parser_results_t *results, void *arg) {
    (void)context, (void)results, (void)arg;
    parser_printf("hostname %s\n", hostname);
    if (timezone_hours != 0 || strcmp(timezone_name, "UTC") != 0)
        parser_printf("clock timezone %s %" PRId64 "\n", timezone_name,
                      timezone_hours);
    parser_printf("logging console-commands %s\n",
                  parser_log_cmds ? "on" : "off");
    for (int i = 0; i < MAX_HOSTS; i++) {
        char ip[16];
        if (!hosts[i].in_use)
            continue;
        format_ip(hosts[i].address, ip);
        parser_printf("ip host %s %s\n", hosts[i].name, ip);
    }
    for (int i = 0; i < MAX_INTERFACES; i++) {
        const struct interface *intf = &interfaces[i];
        char name[NAME_SIZE + 16], ip[16], mask[16];
        if (!intf->in_use)
            continue;
        /* Loopbacks are written the way that creates them. */
        if (strncmp(intf->name, "lo", 2) == 0)
            snprintf(name, sizeof name, "loopback %s", intf->name + 2);
        else
            snprintf(name, sizeof name, "%s", intf->name);
        if (intf->mtu != DEFAULT_MTU)
            parser_printf("interface %s mtu %u\n", name, (unsigned)intf->mtu);
        if (intf->address != 0) {
            format_ip(intf->address, ip);
            format_ip(intf->mask, mask);
            parser_printf("interface %s ip address %s %s\n", name, ip, mask);
        }
        if (intf->description[0] != '\0')
            parser_printf("interface %s description \"%s\"\n", name,
                          intf->description);
        if (intf->shutdown)
            parser_printf("interface %s shutdown\n", name);
    }
}

/* Reports where an address lies; the address is never dereferenced. */
void show_memory(parser_config_t *context, parser_results_t *results,
                 void *arg) {
    (void)context, (void)arg;
    const parser_result_t *entry = last_entry(results, PARSER_VALUE_ADDRESS);
    uintptr_t address = entry->value.address;
    uintptr_t table = (uintptr_t)interfaces;
    if (address >= table && address < table + sizeof interfaces) {
        size_t offset = (size_t)(address - table);
        parser_printf("%p: interface table, %s + %zu\n", (void *)address,
                      interfaces[offset / sizeof interfaces[0]].name,
                      offset % sizeof interfaces[0]);
    } else {
        parser_printf("%p: outside the shell's tables (interfaces at %p)\n",
                      (void *)address, (void *)interfaces);
    }
}

void set_ip_address(parser_config_t *context, parser_results_t *results,
                    void *arg) {
    (void)context, (void)arg;
    struct interface *intf = chosen_interface(results);
    if (intf == NULL)
        return;
    intf->address = (uint32_t)last_value(results, PARSER_VALUE_IPADDRESS);
    intf->mask = (uint32_t)last_value(results, PARSER_VALUE_IPMASK);
}

void set_mac_address(parser_config_t *context, parser_results_t *results,
                     void *arg) {
    (void)context, (void)arg;
    struct interface *intf = chosen_interface(results);
    if (intf != NULL)
        memcpy(intf->mac,
               last_entry(results, PARSER_VALUE_ETHADDRESS)->value.bytes, 6);
}

void set_mtu(parser_config_t *context, parser_results_t *results,
             void *arg) {
    (void)context, (void)arg;
    struct interface *intf = chosen_interface(results);
    if (intf != NULL)
        intf->mtu = (uint32_t)last_value(results, PARSER_VALUE_UNSIGNED);
}

void set_description(parser_config_t *context, parser_results_t *results,
                     void *arg) {
    (void)context, (void)arg;
    struct interface *intf = chosen_interface(results);
    if (intf != NULL)
        snprintf(intf->description, sizeof intf->description, "%s",
                 last_entry(results, PARSER_VALUE_STRING)->value.string);
}

/* `shutdown` and `no ... shutdown`: the action's argument is the new state. */
void set_shutdown(parser_config_t *context, parser_results_t *results,
                  void *arg) {
    (void)context;
    struct interface *intf = chosen_interface(results);
    if (intf != NULL)
        intf->shutdown = (int)(intptr_t)arg;
}

static int valid_name(const char *name, size_t size) {
    if (!isalpha((unsigned char)name[0]) || strlen(name) >= size)
        return 0;
    for (; *name != '\0'; name++)
        if (!isalnum((unsigned char)*name) && *name != '-' && *name != '_' &&
            *name != '.')
            return 0;
    return 1;
}

void set_hostname(parser_config_t *context, parser_results_t *results,
                  void *arg) {
    (void)context, (void)arg;
    const char *name = last_entry(results, PARSER_VALUE_STRING)->value.string;
    if (!valid_name(name, sizeof hostname)) {
        parser_printf("%% A host name begins with a letter and has at most %d "
                      "letters, digits, '-', '_' or '.'\n", NAME_SIZE - 1);
        return;
    }
    snprintf(hostname, sizeof hostname, "%s", name);
}

void set_timezone(parser_config_t *context, parser_results_t *results,
                  void *arg) {
    (void)context, (void)arg;
    const char *name = last_entry(results, PARSER_VALUE_STRING)->value.string;
    if (!valid_name(name, sizeof timezone_name)) {
        parser_printf("%% A time zone name begins with a letter and has at "
                      "most %d characters\n", NAME_SIZE - 1);
        return;
    }
    snprintf(timezone_name, sizeof timezone_name, "%s", name);
    timezone_hours = last_entry(results, PARSER_VALUE_SIGNED)->value.s64;
}

void add_host(parser_config_t *context, parser_results_t *results,
              void *arg) {
    (void)context, (void)arg;
    const char *name = last_entry(results, PARSER_VALUE_STRING)->value.string;
    uint32_t address = (uint32_t)last_value(results, PARSER_VALUE_IPADDRESS);
    struct host *slot = NULL;
    if (!valid_name(name, sizeof slot->name)) {
        parser_printf("%% A host name begins with a letter and has at most %d "
                      "letters, digits, '-', '_' or '.'\n",
                      PARSER_DYN_KEYWORD_SIZE - 1);
        return;
    }
    for (int i = 0; i < MAX_HOSTS; i++) {
        if (hosts[i].in_use && strcasecmp(hosts[i].name, name) == 0) {
            slot = &hosts[i];
            break;
        }
        if (!hosts[i].in_use && slot == NULL)
            slot = &hosts[i];
    }
    if (slot == NULL) {
        parser_printf("%% The host table is full\n");
        return;
    }
    snprintf(slot->name, sizeof slot->name, "%s", name);
    slot->address = address;
    slot->in_use = 1;
}

void remove_host(parser_config_t *context, parser_results_t *results,
                 void *arg) {
    (void)context, (void)arg;
    hosts[last_value(results, PARSER_VALUE_UNSIGNED)].in_use = 0;
}

/* An echo is answered when an interface that is up is on the target's
 * subnet, or owns the target address. */
static int reachable(uint32_t target) {
    for (int i = 0; i < MAX_INTERFACES; i++) {
        const struct interface *intf = &interfaces[i];
        if (intf->in_use && !intf->shutdown && intf->address != 0 &&
            (intf->address == target ||
             (intf->address & intf->mask) == (target & intf->mask)))
            return 1;
    }
    return 0;
}

/* Option values sit in the blocks of the option subtrees. */
static uint64_t ping_option(const parser_results_t *results, uint64_t tag,
                            uint64_t fallback) {
    for (uint32_t i = 0; i < results->count; i++) {
        const parser_results_t *option = parser_get_result_subtree(results, i);
        if (option != NULL && has_keyword(option, tag))
            return last_value(option, PARSER_VALUE_UNSIGNED);
    }
    return fallback;
}

void ping(parser_config_t *context, parser_results_t *results,
          void *arg) {
    (void)context, (void)arg;
    uint32_t target = (uint32_t)last_value(results, PARSER_VALUE_IPADDRESS);
    uint64_t count = ping_option(results, TAG_COUNT, 5);
    uint64_t size = ping_option(results, TAG_SIZE, 100);
    int answered = reachable(target);
    char ip[16];
    format_ip(target, ip);
    parser_printf("Sending %" PRIu64 ", %" PRIu64 "-byte ICMP Echos to %s:\n",
                  count, size, ip);
    for (uint64_t i = 0; i < count; i++)
        parser_putchar(answered ? '!' : '.');
    parser_printf("\nSuccess rate is %d percent (%" PRIu64 "/%" PRIu64 ")\n",
                  answered ? 100 : 0, answered ? count : 0, count);
}

void set_logging(parser_config_t *context, parser_results_t *results,
                 void *arg) {
    (void)context, (void)arg;
    parser_log_console_cmds(
        (int)last_entry(results, PARSER_VALUE_BOOLEAN)->value.u32);
}

/* The enable secret, set by `enable secret` (none at start); a demo keeps
 * it in memory only. */
static char enable_secret[64];

void set_enable_secret(parser_config_t *context,
                       parser_results_t *results, void *arg) {
    (void)context, (void)arg;
    const char *word = last_entry(results, PARSER_VALUE_STRING)->value.string;
    editor_wipe(enable_secret, sizeof enable_secret);
    snprintf(enable_secret, sizeof enable_secret, "%s", word);
}

/* Compares without stopping at the first difference. */
static int same_secret(const char *a, const char *b) {
    size_t la = strlen(a), lb = strlen(b);
    unsigned diff = (unsigned)(la ^ lb);
    for (size_t i = 0; i < la && i < lb; i++)
        diff |= (unsigned)(a[i] ^ b[i]);
    return diff == 0;
}

static editor_config_t editor;

void enable(parser_config_t *context, parser_results_t *results,
            void *arg) {
    (void)results, (void)arg;
    if (enable_secret[0] != '\0' && isatty(0)) {
        char typed[64];
        int n = editor_read_secret(&editor, "Password: ", typed, sizeof typed,
                                   0);
        int ok = n >= 0 && same_secret(typed, enable_secret);
        editor_wipe(typed, sizeof typed);
        if (!ok) {
            parser_printf("%% Access denied\n");
            return;
        }
    }
    context->level = PRIVILEGED;
}

void show_history(parser_config_t *context, parser_results_t *results,
                  void *arg) {
    (void)context, (void)results, (void)arg;
    const editor_history_entry_t *entry = NULL;
    while ((entry = editor_history_next(&editor, entry)) != NULL)
        parser_printf("  %s\n", entry->text);
}

/* `terminal monitor`: a notice every few seconds, printed above the line. */
static int monitor;

void set_monitor(parser_config_t *context, parser_results_t *results,
                 void *arg) {
    (void)context, (void)results;
    monitor = arg != NULL;
}

void disable(parser_config_t *context, parser_results_t *results,
             void *arg) {
    (void)results, (void)arg;
    context->level = USER_LEVEL;
}

void leave(parser_config_t *context, parser_results_t *results,
           void *arg) {
    (void)context, (void)results, (void)arg;
    running = 0;
}

/* ------------------------------------------------------------------------
 * The command loop
 * ------------------------------------------------------------------------ */

static parser_config_t context;
static char prompt[NAME_SIZE + 3];

static void make_prompt(void) {
    snprintf(prompt, sizeof prompt, "%s%c ", hostname,
             context.level >= PRIVILEGED ? '#' : '>');
}

/* Before each key read: the monitor's notice when one is due, then the
 * output flushed (the library never flushes standard output) so the echo
 * and the listings show at once. */
static void idle(void) {
    static time_t next_notice;
    time_t now = time(NULL);
    if (monitor && now >= next_notice) {
        if (next_notice != 0) {
            char text[80];
            snprintf(text, sizeof text,
                     "%%SYS-5-NOTICE: monitor notice at %ld", (long)now);
            editor_print_message(&editor, text);
        }
        next_notice = now + 3;
    }
    fflush(stdout);
}

/* On a terminal keys are read straight from descriptor 0, waiting at most
 * a second, so the idle hook runs while nobody types (and at once after a
 * window change interrupts the wait). */
static int read_key(void) {
    struct pollfd fd = { 0, POLLIN, 0 };
    int ready = poll(&fd, 1, 1000);
    if (ready <= 0)
        return 0;
    unsigned char c;
    ssize_t n = read(0, &c, 1);
    if (n == 1)
        return c;
    return n < 0 && errno == EINTR ? 0 : -1;
}

static void on_window_change(int number) {
    (void)number;
    editor_window_changed(&editor);
}

/* Control-Z leaves privileged mode, as it leaves a router's configuration. */
static int on_suspend(void *arg) {
    (void)arg;
    if (context.level < PRIVILEGED)
        return 0;
    context.level = USER_LEVEL;
    make_prompt();
    return 1;
}

/* "--pager" pages the output and takes filters after "|"; "--length N"
 * sets the page length (0 turns paging off). */
static parser_pager_t *pager_from_args(int argc, char **argv) {
    parser_pager_t *pager = NULL;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--pager") == 0 && pager == NULL)
            pager = parser_pager_create();
        else if (strcmp(argv[i], "--length") == 0 && i + 1 < argc &&
                 pager != NULL)
            parser_pager_set_length(pager, atoi(argv[++i]));
    }
    return pager;
}

int main(int argc, char **argv) {
    static char buffer[300];
    static char line[256];

    parser_init();
    parser_init_config(&context);
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    context.level = USER_LEVEL;
    context.tree = &router_exec_tree;

    editor_init_config(&editor);
    editor.line = line;
    editor.line_max = (int32_t)sizeof line - 1;
    editor.dot_mode = 0;
    editor.prompt = prompt;
    editor.idle_hook = idle;
    parser_pager_t *pager = pager_from_args(argc, argv);
    /* Never leave the terminal raw: a dropped SSH or telnet connection
     * (SIGHUP), a closed pipe, SIGTERM, SIGQUIT and SIGINT restore it
     * before the shell ends; a stop gives it back and a continue returns
     * to raw mode and redraws the line. */
    editor_save_tty_state(&editor);
    editor_catch_signals(&editor);
    /* `logging console-commands on` must not let a stalled system logger
     * stall the shell: the records syslog() would send, never waiting. */
    parser_log_nonblocking(1, NULL, 0, 0);
    if (isatty(0)) {
        static const parser_io_vector_t keys = { read_key, NULL, NULL };
        parser_io_vector_set(&keys);
        if (editor_set_options(&editor, EDITOR_OPT_ALL) == 0) {
            editor_set_suspend_hook(&editor, on_suspend, NULL);
            struct sigaction winch = { .sa_handler = on_window_change };
            winch.sa_flags = SA_RESTART;  /* the wait for a key still ends */
            sigaction(SIGWINCH, &winch, NULL);
        }
    }

    if (isatty(0))
        parser_printf("cliparse demo router: '?' for help, TAB to complete, "
                      "'enable' to configure.\n");
    while (running && !editor.eof) {
        make_prompt();
        editor_set_screen(&editor);
        if (pager != NULL)
            parser_pager_read_and_parse(pager, &context, &editor);
        else
            editor_read_and_parse(&context, &editor);
    }
    parser_pager_destroy(pager);
    fflush(stdout);
    editor_cleanup_config(&editor);
    parser_cleanup_dyn_subtree_memory(NULL, &context);
    return 0;
}
