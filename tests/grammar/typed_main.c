/* Runs a grammar compiled by cliparse-gen whose actions take typed
 * arguments; built as C99 and, from the same text, as C++17.  Prints what
 * each action received, which the test compares with typed.expected. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "typed.h"

static void show(const char *what) { printf("%s\n", what); }

void do_trace(parser_config_t *context, const struct do_trace_args *args,
              void *arg) {
    char line[160];
    (void)context, (void)arg;
    /* The dash goes before the number, not in place of it, so an option left out still prints its
       stored value: a line with no ttl shows "-" and then args->ttl. Those fields must hold a
       fixed value for the output to be repeatable. */
    snprintf(line, sizeof line,
             "trace peer=%s%08" PRIx32 " host=%s%" PRIu64 " ttl=%s%" PRIu64,
             args->has_peer ? "" : "-", args->peer, args->has_host ? "" : "-",
             args->host.u64, args->has_ttl ? "" : "-", args->ttl);
    show(line);
}

void do_set(parser_config_t *context, const struct do_set_args *args,
            void *arg) {
    char line[160];
    (void)context;
    /* The casts make each argument fit its conversion whatever type the generated struct uses.
       Here arg is a small integer carried in the pointer, so it goes through intptr_t before being
       narrowed to int. */
    snprintf(line, sizeof line,
             "set on=%d offset=%" PRId64 " where=%lu mask=%08" PRIx32
             " mac=%02x:%02x:%02x:%02x:%02x:%02x host=%08" PRIx32 " arg=%d",
             (int)args->on, args->offset, (unsigned long)args->where,
             args->mask, args->mac[0], args->mac[1], args->mac[2], args->mac[3],
             args->mac[4], args->mac[5], args->host, (int)(intptr_t)arg);
    show(line);
}

void do_name(parser_config_t *context, const struct do_name_args *args,
             void *arg) {
    char line[160];
    (void)context;
    /* Unlike in do_set, arg is a C string here and must not be null. quiet needs no has_ flag,
       since its own 0 or 1 tells whether the word was given. */
    snprintf(line, sizeof line, "name first=%s second=%s quiet=%d arg=%s",
             args->first, args->second.string, (int)args->quiet,
             (const char *)arg);
    show(line);
}

void do_port(parser_config_t *context, const struct do_port_args *args,
             void *arg) {
    char line[160];
    (void)context, (void)arg;
    /* Fields print in a fixed order whatever the order typed: "port eth0 vlan 7 timeout 30" gives
       port=40 timeout=30 vlan=7. */
    snprintf(line, sizeof line,
             "port port=%" PRIu64 " timeout=%s%" PRIu64 " vlan=%s%" PRIu64,
             args->port, args->has_timeout ? "" : "-", args->timeout,
             args->has_vlan ? "" : "-", args->vlan);
    show(line);
}

void do_show_vlan(parser_config_t *context,
                  const struct do_show_vlan_args *args, void *arg) {
    char line[160];
    (void)context, (void)arg;
    /* tag is a pointer, so the dash replaces it when has_tag is clear and the pointer is not read;
       timeout keeps the dash-then-number form. */
    snprintf(line, sizeof line,
             "show vlan=%" PRIu64 " timeout=%s%" PRIu64 " tag=%s", args->vlan,
             args->has_timeout ? "" : "-", args->timeout,
             args->has_tag ? args->tag : "-");
    show(line);
}

/* A subtree entered twice on a line: the last value stays; every path sets
 * it, so it has no flag. */
void do_relabel(parser_config_t *context, const struct do_relabel_args *args,
                void *arg) {
    (void)context, (void)arg;
    printf("relabel tag=%s\n", args->tag);
}

/* A valued choice has no flag when every path sets it. */
void do_speed(parser_config_t *context, const struct do_speed_args *args,
              void *arg) {
    (void)context, (void)arg;
    /* "speed auto" types no number, yet args->speed is set, because the chosen keyword supplies
       the value. */
    printf("speed speed=%" PRIu64 " duplex=%s%" PRIu64 "\n", args->speed,
           args->has_duplex ? "" : "-", args->duplex);
}

/* MAC<dotted>, MASK<contiguous> and HOST<strict>. */
void do_station(parser_config_t *context, const struct do_station_args *args,
                void *arg) {
    (void)context, (void)arg;
    /* A mask typed as the prefix length 24 prints as ffffff00, the same as 255.255.255.0. */
    printf("station mac=%02x:%02x:%02x:%02x:%02x:%02x mask=%08" PRIx32
           " host=%08" PRIx32 "\n",
           args->mac[0], args->mac[1], args->mac[2], args->mac[3], args->mac[4],
           args->mac[5], args->mask, args->host);
}

/* LINE: every word to the end of the line, one blank between them. */
void do_description(parser_config_t *context,
                    const struct do_description_args *args, void *arg) {
    (void)context, (void)arg;
    /* The quotes make a stray blank at either end of the text visible. */
    printf("description text='%s'\n", args->text);
}

/* A host table of one name, "core", standing for 10.0.0.2. */
static int host_parse(const char *word, const parser_node_t *node,
                      parser_config_t *context, parser_results_t *results,
                      int *match) {
    (void)node, (void)context;
    *match = strcmp(word, "core") == 0 ? PARSER_MATCH_EXACT : PARSER_MATCH_NONE;
    /* *match is already set at this point, so the caller can read it after a refusal too. */
    if (*match != PARSER_MATCH_EXACT)
        return 0;
    /* results may be null or full; the word then still matches but stores no value. */
    if (results != NULL && results->count < PARSER_MAX_RESULTS) {
        results->entries[results->count].kind = PARSER_VALUE_IPADDRESS;
        /* The count goes up only with this second store, so kind and value land in the same entry. */
        results->entries[results->count++].value.u64 = 0x0A000002u;
    }
    return 1;
}
/* Offers no completion: any word, even "core", gives a partial match and NULL. */
static const char *host_expand(const char *word, const parser_node_t *node,
                               parser_config_t *context, int *match) {
    (void)word, (void)node, (void)context;
    *match = PARSER_MATCH_PARTIAL;
    return NULL;
}
static void host_help(const parser_node_t *node, parser_config_t *context) {
    parser_display_help_text("core", 0, node->help, context);
}
static void host_debug(const parser_node_t *node) { (void)node; }
/* The initialisers are positional: parse, expand, help, debug. C gives this const object external
   linkage, but C++ does so only if an earlier declaration says extern. */
const parser_dynamic_ops_t host_ops = {host_parse, host_expand, host_help,
                                       host_debug};

/* Builds the keywords for a port name at parse time. Returns 0 with the subtree in *header, or 1
   when construction left it NULL. */
int gen_names(const parser_node_t *node, parser_config_t *context,
              parser_node_t **header) {
    parser_dyn_entry_t entries[2];
    /* Clears the fields that are not set below, which would otherwise hold stack garbage. */
    memset(entries, 0, sizeof entries);
    strcpy(entries[0].keyword, "eth0");
    strcpy(entries[0].help, "First port");
    entries[0].save_result = 1;
    /* The saved result is this number, not the keyword, so do_port receives 40 for eth0 and 41 for
       eth1. */
    entries[0].result_value.u64 = 40;
    strcpy(entries[1].keyword, "eth1");
    strcpy(entries[1].help, "Second port");
    entries[1].save_result = 1;
    entries[1].result_value.u64 = 41;
    *header = parser_construct_dyn_subtree(node, context, 2, entries);
    return *header != NULL ? 0 : 1;
}

int main(void) {
    /* Four station lines hold a malformed value: a three-digit last MAC group, prefix length 33, a
       mask with a gap, and an octet of 256. In the last entry two literals join, and the blank
       after 22 keeps it apart from 23. */
    static const char *const lines[] = {
        "trace 10.1.2.3",
        "trace 10.1.2.3 ttl 9",
        "trace core ttl 3",
        "set off -4 0x10 255.255.0.0 0:1a:2:3:4:ff 192.0.2.1",
        "name alpha beta quiet",
        "name alpha beta",
        "port eth1",
        "port eth0 vlan 7 timeout 30",
        "port eth0 timeout 5",
        "show vlan 12",
        "do show vlan 5 timeout 9",
        "show vlan 3 tag blue",
        "relabel tag red tag green",
        "speed 100 duplex half",
        "speed auto",
        "speed 10 duplex full",
        "station 0011.22aa.bbcc 255.255.255.0 10.0.0.1",
        "station 0011.22aa.bbcc 24 core",
        "station 0011.22aa.bbc 24 10.0.0.1",
        "station 0011.22aa.bbcc 33 10.0.0.1",
        "station 0011.22aa.bbcc 255.0.255.0 10.0.0.1",
        "station 0011.22aa.bbcc 24 1.2.3.256",
        "description  uplink   to\tcore \"room 2\" ",
        "description 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 "
        "23 24 25 26 27 28 29 30",
    };
    static char buffer[256];
    static parser_config_t context;
    size_t i;
    parser_init();
    parser_init_config(&context);
    /* These fields are set after parser_init_config so that its initialisation cannot overwrite
       them. */
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    context.tree = typed_modes[0].tree;
    printf("mode %s prompt '%s'\n", typed_modes[0].name, typed_modes[0].prompt);
    /* One context serves all the lines and its tree is not reset, so a line that changed mode
       would affect those after it. */
    for (i = 0; i < sizeof lines / sizeof lines[0]; i++)
        if (parser_parse_string(lines[i], &context, 0) != PARSER_SUCCESS)
            printf("refused: %s\n", lines[i]);
    /* A refused line does not change the exit status; it shows only in the output. */
    return 0;
}
