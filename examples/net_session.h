/*
 * net_session.h - one shell session served over a network protocol (telnet,
 * SSH) from a poll loop: the router's modes over the library's session
 * calls, with I/O hooks that queue the peer's keys and hand the session's
 * output to the protocol.  The protocol side is a transport: a write of
 * bytes to the peer and a bounded wait for more of its input (the key at
 * "--More--", read while the session's command runs).
 *
 * Shared by the telnet and SSH servers; the library knows nothing of
 * either protocol.
 */
#ifndef NET_SESSION_H
#define NET_SESSION_H

#include <stddef.h>

#include "cliparse.h"
#include "router_modes.h"

#define NET_INPUT_SIZE 1024   /* keys queued for one session */
#define NET_OUTPUT_SIZE 4096  /* output gathered before a write */
#define NET_SIZE_MAX 1000     /* largest window side a peer may report */
#define NET_MORE_WAIT_MS 60000 /* wait at --More--, then the rest goes */

typedef struct net_transport {
    /* Sends bytes to the peer; 0, or -1 when the peer has gone. */
    int (*write)(void *peer, const char *bytes, size_t size);
    /* Waits at most timeout_ms for input, queueing it with net_session_input;
     * -1 when the peer has gone. */
    int (*wait)(void *peer, int timeout_ms);
} net_transport_t;

typedef struct net_session {
    router_session_t router; /* first: the session's user pointer */
    parser_session_t session;
    parser_config_t context;
    editor_config_t editor;
    parser_pager_t *pager;
    char buffer[260];
    char line[256];
    const net_transport_t *transport;
    void *peer;
    unsigned char input[NET_INPUT_SIZE];
    size_t input_start, input_count;
    char output[NET_OUTPUT_SIZE];
    size_t output_count;
    int pending;  /* the byte of this read step, 0 for none, -1 at end */
    int new_line;
    int crlf;     /* a newline goes out as CR LF (the peer's raw terminal) */
    int gone;     /* the peer went, or a write to it failed */
    int skip_newline; /* the next newline is a remote command's echo */
} net_session_t;

/* Prepares the session (editor options on, a pager of the terminal's
 * length) over a descriptor that stands for its terminal; 0, or -1 when
 * memory is short. */
int net_session_open(net_session_t *net, const net_transport_t *transport,
                     void *peer, int fd, int crlf);
void net_session_close(net_session_t *net);
/* The first prompt. */
void net_session_start(net_session_t *net);
/* Queues the peer's keys; returns how many fitted. */
size_t net_session_input(net_session_t *net, const unsigned char *bytes,
                         size_t size);
/* Room left in the input queue. */
size_t net_session_room(const net_session_t *net);
/* Feeds the queued keys to the session; 0 once it has ended (exit, the end
 * of input, the peer gone). */
int net_session_run(net_session_t *net);
/* A window size the peer reported: each side 1..NET_SIZE_MAX, else the
 * report is refused (-1) and the size stays. */
int net_session_resize(net_session_t *net, long columns, long rows);
/* Runs one line without the editor (a remote command); 0 when it ran,
 * 1 when it was refused. */
int net_session_exec(net_session_t *net, const char *line);
/* Sends the output gathered so far. */
void net_session_flush(net_session_t *net);

/* A listening socket on 127.0.0.1:port (0: any free port), its port
 * printed as "listening on PORT"; a failure ends the program with name in
 * its message. */
int net_listen(int port, const char *name);

#endif
