/*
 * router_config.c - the demo shell's configuration: the settings of the
 * configuration modes, with their `no` forms, and show running-config,
 * which writes them back as the commands that recreate them.
 */
#define _POSIX_C_SOURCE 200809L /* strcasecmp */

#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "cliparse.h"
#include "router.h" /* the grammar, compiled from router.cli */
#include "router_state.h"

/* Keeps the host name, time zone and routing process table, and edits them along with the shared
   host and interface tables as configuration commands run. An action checks its parsed arguments
   first and calls refuse before anything is stored when they don't fit. Entering an interface or a
   routing process finds its table slot and hands the pointer to enter_mode; the config-if and
   config-router actions then get their target from mode_value, so they must run inside that mode.
   Tables mark live slots with in_use, and removal clears only that flag. show_running_config walks
   the same state and prints it as commands. */
char hostname[NAME_SIZE] = "router";
char timezone_name[NAME_SIZE] = "UTC";
int64_t timezone_hours;
/* Static storage starts zeroed, so every slot begins free. Slots are listed in table order, not by
   process number. */
struct process processes[MAX_PROCESSES];

/* ------------------------------------------------------------------------
 * config
 * ------------------------------------------------------------------------ */

/* Whether a name fits a buffer of that size and valid_name(); refuses it,
 * saying what it names, when not. */
static int good_name(const char *name, size_t size, const char *what) {
    if (valid_name(name, size))
        return 1;
    /* The size includes the terminating null, so the limit shown is one less: a 32-byte buffer is
       reported as 31 characters. */
    refuse("%s begins with a letter and has at most %d letters, digits, "
           "'-', '_' or '.'", what, (int)size - 1);
    return 0;
}

void set_hostname(parser_config_t *context,
                  const struct set_hostname_args *args, void *arg) {
    (void)context, (void)arg;
    /* The form without a name restores the initial value, and that default passes through the same
       check and copy as a typed name. */
    const char *name = args->has_name ? args->name : "router";
    if (!good_name(name, sizeof hostname, "A host name"))
        return;
    snprintf(hostname, sizeof hostname, "%s", name);
    /* The session is told separately, after the copy, so it receives the stored name rather than
       the parsed argument. */
    parser_session_set_host(parser_session_current(), hostname);
}

void set_timezone(parser_config_t *context,
                  const struct set_timezone_args *args, void *arg) {
    (void)context, (void)arg;
    const char *name = args->has_zone ? args->zone : "UTC";
    /* The check precedes both assignments, so a refused zone leaves the old name and the old hours
       together. */
    if (!good_name(name, sizeof timezone_name, "A time zone name"))
        return;
    snprintf(timezone_name, sizeof timezone_name, "%s", name);
    /* A zone typed without hours resets the offset to 0 instead of keeping the one from the
       previous zone. */
    timezone_hours = args->has_hours ? args->hours : 0;
}

/* Adds a host or updates one. A name already in the table, compared without regard to case, takes
   the new address and the new spelling. */
void add_host(parser_config_t *context, const struct add_host_args *args,
              void *arg) {
    (void)context, (void)arg;
    struct host *slot = NULL;
    /* sizeof does not evaluate its operand, so naming slot->name while slot is null only yields
       the field's size. */
    if (!good_name(args->name, sizeof slot->name, "A host name"))
        return;
    /* The scan cannot stop at the first free slot, because the same name may sit further on. With
       slot 0 free and the name in slot 2, slot first points at 0 and is then replaced by 2, which
       avoids a duplicate. */
    for (int i = 0; i < MAX_HOSTS; i++) {
        if (hosts[i].in_use && strcasecmp(hosts[i].name, args->name) == 0) {
            slot = &hosts[i];
            break;
        }
        if (!hosts[i].in_use && slot == NULL)
            slot = &hosts[i];
    }
    /* Null here means no match and no free slot; updating an existing host still works when the
       table is full. */
    if (slot == NULL) {
        refuse("The host table is full");
        return;
    }
    snprintf(slot->name, sizeof slot->name, "%s", args->name);
    slot->address = args->address;
    slot->in_use = 1;
}

void remove_host(parser_config_t *context,
                 const struct remove_host_args *args, void *arg) {
    (void)context, (void)arg;
    /* The parsed host value is used directly as a table index, so no search by name is needed. */
    hosts[args->host.u64].in_use = 0;
}

void remove_loopback(parser_config_t *context,
                     const struct remove_loopback_args *args, void *arg) {
    (void)context, (void)arg;
    /* Passes 0 where enter_interface passes 1, so that removing an absent loopback is refused
       instead of making one. */
    struct interface *lo = loopback(args->loopback, 0);
    if (lo == NULL) {
        refuse("No interface lo%" PRIu64, args->loopback);
        return;
    }
    lo->in_use = 0;
}

/* The process with that number; a new one when create is set. */
static struct process *find_process(uint64_t number, int create) {
    struct process *free_slot = NULL;
    for (int i = 0; i < MAX_PROCESSES; i++) {
        /* in_use has to be tested along with the number, since a removed process keeps its old
           number in the slot. */
        if (processes[i].in_use && processes[i].number == number)
            return &processes[i];
        if (!processes[i].in_use && free_slot == NULL)
            free_slot = &processes[i];
    }
    /* Reached only when no live process matched. Null therefore means a full table when create is
       set, and simply an unknown number when it is not. */
    if (free_slot == NULL || !create)
        return NULL;
    /* Clears the router id and network statements a removed process left behind, so a reused slot
       starts empty. */
    memset(free_slot, 0, sizeof *free_slot);
    free_slot->number = (uint32_t)number;
    free_slot->in_use = 1;
    return free_slot;
}

void enter_router(parser_config_t *context,
                  const struct enter_router_args *args, void *arg) {
    (void)context, (void)arg;
    struct process *process = find_process(args->process, 1);
    if (process == NULL) {
        refuse("At most %d routing processes", MAX_PROCESSES);
        return;
    }
    /* The slot's address becomes the mode's value, which set_router_id and set_network later
       fetch. */
    enter_mode(MODE_CONFIG_ROUTER, process);
}

void remove_router(parser_config_t *context,
                   const struct remove_router_args *args, void *arg) {
    (void)context, (void)arg;
    struct process *process = find_process(args->process, 0);
    if (process == NULL) {
        refuse("No routing process %" PRIu64, args->process);
        return;
    }
    process->in_use = 0;
}

/* `interface NAME`: a generated name leaves the interface's index. */
void enter_interface(parser_config_t *context,
                     const struct enter_interface_args *args, void *arg) {
    (void)context, (void)arg;
    struct interface *intf = args->has_index ? &interfaces[args->index]
                                             : loopback(args->loopback, 1);
    /* Only the loopback lookup can give null; the address of a table element never is. */
    if (intf == NULL) {
        refuse("No room for another interface");
        return;
    }
    enter_mode(MODE_CONFIG_IF, intf);
}

/* ------------------------------------------------------------------------
 * config-if: the settings of the mode's interface
 * ------------------------------------------------------------------------ */

void set_ip_address(parser_config_t *context,
                    const struct set_ip_address_args *args, void *arg) {
    (void)context, (void)arg;
    struct interface *intf = mode_value();
    /* Address 0 stands for no address, and print_interface_config writes it as "no ip address". */
    intf->address = args->has_address ? args->address : 0;
    intf->mask = args->has_mask ? args->mask : 0;
}

void set_mac_address(parser_config_t *context,
                     const struct set_mac_address_args *args, void *arg) {
    (void)context, (void)arg;
    struct interface *intf = mode_value();
    /* Without an address, burnt_in_address fills the same field, so the interface does not keep
       the earlier setting. */
    if (args->has_mac)
        memcpy(intf->mac, args->mac, 6);
    else
        burnt_in_address(intf, intf->mac);
}

void set_mtu(parser_config_t *context, const struct set_mtu_args *args,
             void *arg) {
    (void)context, (void)arg;
    struct interface *intf = mode_value();
    intf->mtu = args->has_mtu ? (uint32_t)args->mtu : DEFAULT_MTU;
}

void set_description(parser_config_t *context,
                     const struct set_description_args *args, void *arg) {
    (void)context, (void)arg;
    struct interface *intf = mode_value();
    /* Text too long for the field is cut to fit, and an empty string stands for no description. */
    snprintf(intf->description, sizeof intf->description, "%s",
             args->has_text ? args->text : "");
}

/* `shutdown` and `no shutdown`: the action's argument is the new state. */
void set_shutdown(parser_config_t *context, parser_results_t *results,
                  void *arg) {
    (void)context, (void)results;
    struct interface *intf = mode_value();
    /* The number travels inside the pointer itself; going through intptr_t recovers it without
       dereferencing anything. */
    intf->shutdown = (int)(intptr_t)arg;
}

/* ------------------------------------------------------------------------
 * config-router: the settings of the mode's process
 * ------------------------------------------------------------------------ */

void set_router_id(parser_config_t *context,
                   const struct set_router_id_args *args, void *arg) {
    (void)context, (void)arg;
    struct process *process = mode_value();
    process->router_id = args->has_id ? args->id : 0;
}

/* `network` (argument 1) and `no network` (0). */
void set_network(parser_config_t *context,
                 const struct set_network_args *args, void *arg) {
    (void)context;
    struct process *process = mode_value();
    struct network *found = NULL, *free_slot = NULL;
    /* A statement matches only when prefix, wildcard and area are all equal, so the same prefix in
       another area is a separate entry. The first free slot is noted on the same pass. */
    for (int i = 0; i < MAX_NETWORKS; i++) {
        struct network *net = &process->networks[i];
        if (net->in_use && net->prefix == args->prefix &&
            net->wildcard == args->wildcard && net->area == args->area)
            found = net;
        if (!net->in_use && free_slot == NULL)
            free_slot = net;
    }
    /* The argument 0 of the no form arrives as a null pointer. */
    if (arg == NULL) {
        if (found == NULL)
            refuse("No such network statement");
        else
            found->in_use = 0;
        return;
    }
    /* Repeating a statement succeeds without a second copy. This comes before the test for a full
       table, so a repeat is accepted there too. */
    if (found != NULL)
        return;
    if (free_slot == NULL) {
        refuse("At most %d networks in a process", MAX_NETWORKS);
        return;
    }
    *free_slot = (struct network){ args->prefix, args->wildcard,
                                   (uint32_t)args->area, 1 };
}

/* ------------------------------------------------------------------------
 * show running-config
 * ------------------------------------------------------------------------ */

/* A text as one quoted word the tokenizer reads back: '"' and '\' escaped. */
static void print_quoted(const char *text) {
    parser_putchar('"');
    for (; *text != '\0'; text++) {
        /* The backslash goes out before the character it protects: a"b is printed as "a\"b". */
        if (*text == '"' || *text == '\\')
            parser_putchar('\\');
        /* The cast keeps bytes above 127 from becoming negative where char is signed. */
        parser_putchar((unsigned char)*text);
    }
    parser_putchar('"');
}

/* Every setting of an interface, defaults included, so that replaying the
 * block gives the same interface whatever it was before. */
static void print_interface_config(const struct interface *intf) {
    char ip[16], mask[16];
    /* A loopback is stored under its short name but entered by number, so lo5 is printed as
       "interface loopback 5" by skipping two characters. */
    if (strncmp(intf->name, "lo", 2) == 0)
        parser_printf("interface loopback %s\n", intf->name + 2);
    else
        parser_printf("interface %s\n", intf->name);
    if (intf->description[0] != '\0') {
        parser_printf(" description ");
        print_quoted(intf->description);
        parser_printf("\n");
    } else {
        parser_printf(" no description\n");
    }
    if (intf->address != 0) {
        format_ip(intf->address, ip);
        format_ip(intf->mask, mask);
        parser_printf(" ip address %s %s\n", ip, mask);
    } else {
        parser_printf(" no ip address\n");
    }
    parser_printf(" mac-address %02x:%02x:%02x:%02x:%02x:%02x\n", intf->mac[0],
                  intf->mac[1], intf->mac[2], intf->mac[3], intf->mac[4],
                  intf->mac[5]);
    parser_printf(" mtu %u\n", (unsigned)intf->mtu);
    parser_printf(" %s\n", intf->shutdown ? "shutdown" : "no shutdown");
    parser_printf("!\n");
}

static void print_process_config(const struct process *process) {
    char ip[16], wildcard[16];
    parser_printf("router ospf %u\n", (unsigned)process->number);
    /* An id of 0 means none was set, so the line is left out. */
    if (process->router_id != 0) {
        format_ip(process->router_id, ip);
        parser_printf(" router-id %s\n", ip);
    }
    /* Removed statements leave gaps, so the whole table is scanned and free slots are skipped. */
    for (int i = 0; i < MAX_NETWORKS; i++) {
        const struct network *net = &process->networks[i];
        if (!net->in_use)
            continue;
        /* Prefix and wildcard need separate buffers because one printf uses both; ip can be reused
           since the router id is already printed. */
        format_ip(net->prefix, ip);
        format_ip(net->wildcard, wildcard);
        parser_printf(" network %s %s area %u\n", ip, wildcard,
                      (unsigned)net->area);
    }
    parser_printf("!\n");
}

/* The configuration as the commands of config mode that recreate it; the
 * enable secret only as its hash. */
void show_running_config(parser_config_t *context,
                         parser_results_t *results, void *arg) {
    (void)context, (void)results, (void)arg;
    parser_printf("hostname %s\n", hostname);
    if (enable_hash[0] != '\0')
        parser_printf("enable secret 5 %s\n", enable_hash);
    else
        parser_printf("no enable secret\n");
    parser_printf("clock timezone %s %" PRId64 "\n", timezone_name,
                  timezone_hours);
    /* The prefix is either empty or "no ", which turns one format into both forms of the command. */
    parser_printf("%slogging console-commands\n", logging_on() ? "" : "no ");
    for (int i = 0; i < MAX_HOSTS; i++) {
        char ip[16];
        if (!hosts[i].in_use)
            continue;
        format_ip(hosts[i].address, ip);
        parser_printf("ip host %s %s\n", hosts[i].name, ip);
    }
    parser_printf("!\n");
    for (int i = 0; i < MAX_INTERFACES; i++)
        if (interfaces[i].in_use)
            print_interface_config(&interfaces[i]);
    for (int i = 0; i < MAX_PROCESSES; i++)
        if (processes[i].in_use)
            print_process_config(&processes[i]);
    parser_printf("end\n");
}
