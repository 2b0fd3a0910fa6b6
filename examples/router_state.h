/*
 * router_state.h - what the demo shell's sources share: the tables the
 * commands change, the modes, the session and the helpers.
 */
#ifndef ROUTER_STATE_H
#define ROUTER_STATE_H

#include <stdint.h>

#include "cliparse.h"

#define USER_LEVEL 0
#define PRIVILEGED 15

enum {
    MAX_INTERFACES = 12,
    MAX_HOSTS = 8,
    MAX_PROCESSES = 4,
    MAX_NETWORKS = 8,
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

struct network {
    uint32_t prefix, wildcard, area;
    int in_use;
};

/* One `router ospf N` process. */
struct process {
    uint32_t number;
    uint32_t router_id;
    struct network networks[MAX_NETWORKS];
    int in_use;
};

extern struct interface interfaces[MAX_INTERFACES];
extern struct host hosts[MAX_HOSTS];
extern struct process processes[MAX_PROCESSES];
extern char hostname[NAME_SIZE];
extern char timezone_name[NAME_SIZE];
extern int64_t timezone_hours;
extern int running;
/* Lines whose action refused them (refuse()): a command file counts them
 * as failed. */
extern int refused_lines;
/* Set while a command file runs: refuse() then gives the file's place. */
extern int in_command_file;

/* The modes of router.cli, in the order of its mode blocks. */
enum mode { MODE_EXEC, MODE_CONFIG, MODE_CONFIG_IF, MODE_CONFIG_ROUTER };
/* Enters a mode of the session with the value its actions configure (an
 * interface, a routing process; null for none). */
void enter_mode(enum mode mode, void *value);
/* The value of the current mode. */
void *mode_value(void);
/* The session's console-command logging switch. */
int logging_on(void);

/* The shell's one session, its parse context and its editor. */
extern parser_config_t context;
extern editor_config_t editor;
extern parser_session_t session;

/* The enable secret as a crypt hash ("" when none). */
extern char enable_hash[128];
/* After each line: wipes the line and word buffers and undoes what a
 * line that carried a secret turned off (the trace, the logging). */
void wipe_line_buffers(void);
/* Turns the trace back on where a line's secret turned it off. */
void resume_trace(void);

struct interface *loopback(uint64_t number, int create);
/* The address an interface is born with (`no mac-address` restores it). */
void burnt_in_address(const struct interface *intf, uint8_t mac[6]);
/* Prints "% " and the message, and marks the command failed. */
void refuse(const char *format, ...) CLIPARSE_PRINTF(1, 2);

void format_ip(uint32_t address, char text[16]);
int prefix_length(uint32_t mask);
/* A name of letters, digits, '-', '_' and '.', starting with a letter. */
int valid_name(const char *name, size_t size);

#endif
