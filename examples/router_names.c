/*
 * router_names.c - the demo shell's names: interfaces and hosts, as
 * tables and as dynamic nodes.
 */
#define _POSIX_C_SOURCE 200809L /* strncasecmp */

#include <ctype.h>
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "cliparse.h"
#include "router.h" /* the grammar, compiled from router.cli */
#include "router_state.h"

struct interface interfaces[MAX_INTERFACES] = {
    { "eth0", "", 0, 0, { 2, 0, 0x5e, 0x10, 0, 1 }, DEFAULT_MTU, 0, 1 },
    { "eth1", "", 0, 0, { 2, 0, 0x5e, 0x10, 0, 2 }, DEFAULT_MTU, 1, 1 },
    { "eth2", "", 0, 0, { 2, 0, 0x5e, 0x10, 0, 3 }, DEFAULT_MTU, 1, 1 },
    { "mgmt0", "Management port", 0xC0A80001u, 0xFFFFFF00u,
      { 2, 0, 0x5e, 0x10, 0, 4 }, DEFAULT_MTU, 0, 1 },
};
struct host hosts[MAX_HOSTS];
int refused_lines;
int in_command_file;

/* In a command file the message goes through parser_error, so that the
 * file's place comes first, as for a line that fails to parse. */
void refuse(const char *format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (in_command_file)
        parser_error(parser_session_current()->context, "%% %s", text);
    else
        parser_printf("%% %s\n", text);
    refused_lines++;
}

struct interface *loopback(uint64_t number, int create) {
    char name[NAME_SIZE];
    snprintf(name, sizeof name, "lo%" PRIu64, number);
    struct interface *free_slot = NULL;
    for (int i = 0; i < MAX_INTERFACES; i++) {
        if (interfaces[i].in_use && strcmp(interfaces[i].name, name) == 0)
            return &interfaces[i];
        if (!interfaces[i].in_use && free_slot == NULL)
            free_slot = &interfaces[i];
    }
    if (free_slot == NULL || !create)
        return NULL;
    memset(free_slot, 0, sizeof *free_slot);
    snprintf(free_slot->name, sizeof free_slot->name, "%s", name);
    free_slot->mtu = DEFAULT_MTU;
    free_slot->in_use = 1;
    burnt_in_address(free_slot, free_slot->mac);
    return free_slot;
}

void burnt_in_address(const struct interface *intf, uint8_t mac[6]) {
    static const uint8_t base[6] = { 2, 0, 0x5e, 0x10, 0, 0 };
    memcpy(mac, base, 6);
    mac[5] = (uint8_t)(intf - interfaces + 1);
}

void format_ip(uint32_t address, char text[16]) {
    snprintf(text, 16, "%u.%u.%u.%u", (unsigned)(address >> 24),
             (unsigned)(address >> 16 & 255), (unsigned)(address >> 8 & 255),
             (unsigned)(address & 255));
}

int prefix_length(uint32_t mask) {
    int bits = 0;
    while (bits < 32 && (mask & (0x80000000u >> bits)))
        bits++;
    return bits;
}

int valid_name(const char *name, size_t size) {
    if (!isalpha((unsigned char)name[0]) || strlen(name) >= size)
        return 0;
    for (; *name != '\0'; name++)
        if (!isalnum((unsigned char)*name) && *name != '-' && *name != '_' &&
            *name != '.')
            return 0;
    return 1;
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
