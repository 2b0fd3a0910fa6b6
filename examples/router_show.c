/*
 * router_show.c - the demo shell's exec commands: show and ping.
 */
#define _POSIX_C_SOURCE 200809L /* gmtime_r */

#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "cliparse.h"
#include "router.h" /* the grammar, compiled from router.cli */
#include "router_state.h"

/* Counts the occupied slots by summing their in_use fields, which gives the number of interfaces
   only while that flag is kept at exactly 0 or 1. */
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

/* Prints one interface for show_interfaces, as a single table row when brief is set and as a
   multi-line block otherwise. An address of 0 means none is configured: the row then shows
   "unassigned", while the block leaves out its address line. */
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

/* A generated interface name leaves the interface's index. */
void show_interfaces(parser_config_t *context,
                     const struct show_interfaces_args *args, void *arg) {
    (void)context, (void)arg;
    /* The header's column widths must match those of the brief row in print_interface. */
    if (args->brief)
        parser_printf("%-8s %-15s %s\n", "Name", "Address", "Status");
    /* Without an index every slot in use is printed; with one, only that slot, and nothing if it
       is not in use. */
    for (int i = 0; i < MAX_INTERFACES; i++)
        if (interfaces[i].in_use &&
            (!args->has_index || args->index == (uint64_t)i))
            print_interface(&interfaces[i], args->brief);
}

void show_hosts(parser_config_t *context, parser_results_t *results,
                void *arg) {
    (void)context, (void)results, (void)arg;
    /* Free slots may lie between used ones, so the scan skips them and goes on to the end of the
       table. */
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
    /* The offset is added to the time itself, so gmtime_r then yields local fields: at 12:00:00
       UTC, an offset of -5 subtracts 18000 seconds and prints 07:00:00. The zone name is printed
       separately because the broken-down time still counts as UTC. */
    time_t now = time(NULL) + (time_t)(timezone_hours * 3600);
    struct tm tm;
    char text[64];
    gmtime_r(&now, &tm);
    strftime(text, sizeof text, "%H:%M:%S %a %b %d %Y", &tm);
    parser_printf("%s %s\n", text, timezone_name);
}

/* Reports where an address lies; the address is never dereferenced. */
void show_memory(parser_config_t *context,
                 const struct show_memory_args *args, void *arg) {
    (void)context, (void)arg;
    uintptr_t address = args->address;
    uintptr_t table = (uintptr_t)interfaces;
    /* The comparison is on integers because ordering pointers to unrelated objects is undefined in
       C. The end of the table is exclusive. */
    if (address >= table && address < table + sizeof interfaces) {
        /* Dividing the offset by the entry size picks the interface, and the remainder is the byte
           within it: two entry sizes plus 16 is the start of the description in interfaces[2]. */
        size_t offset = (size_t)(address - table);
        parser_printf("%p: interface table, %s + %zu\n", (void *)address,
                      interfaces[offset / sizeof interfaces[0]].name,
                      offset % sizeof interfaces[0]);
    } else {
        parser_printf("%p: outside the shell's tables (interfaces at %p)\n",
                      (void *)address, (void *)interfaces);
    }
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

/* The target is an address or a known host, whose node leaves the host's
 * address; the options have defaults. */
void ping(parser_config_t *context, const struct ping_args *args,
          void *arg) {
    (void)context, (void)arg;
    uint32_t target =
        args->has_address ? args->address : (uint32_t)args->host.u64;
    uint64_t count = args->has_count ? args->count : 5;
    uint64_t size = args->has_size ? args->size : 100;
    /* No packet is sent; this one table lookup decides every echo. A count of 3 prints "!!!" and
       100 percent (3/3), or "..." and 0 percent (0/3). */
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
