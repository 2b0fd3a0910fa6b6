/*
 * net_session.h - one shell session served to a network peer (a raw TCP
 * client, telnet, SSH) from a poll loop: the router's modes over the
 * library's session calls, the peer's keys queued and handed over one a
 * step, the session's output held in its queue (PARSER_SESSION_HOLD_OUTPUT)
 * and moved on as the peer takes it; and the listening socket and accept
 * that the three servers share.
 *
 * A raw TCP session's queue writes its socket itself.  For a protocol the
 * session's descriptor is one end of a socket pair: the queue writes
 * there, and net_session_pump reads the other end only as far as the
 * protocol's transport can take now (a telnet socket that is writable, an
 * SSH channel's window), so a peer that does not read makes its own queue
 * fill, and the library then discards the rest of that command's output
 * with one notice, counted, while the loop serves everyone else.
 *
 * The library knows nothing of either protocol.
 */
#ifndef NET_SESSION_H
#define NET_SESSION_H

#include <stddef.h>

#include "cliparse.h"
#include "router_modes.h"

#define NET_INPUT_SIZE 512 /* keys queued for one session */
#define NET_CHUNK 4096     /* output moved on to a protocol a step */
#define NET_SIZE_MAX 1000  /* largest window side a peer may report */
#define NET_ROWS 24        /* a protocol session's rows until it reports */

typedef struct net_transport {
    /* Bytes the peer can take now without waiting (0: none yet). */
    size_t (*room)(void *peer);
    /* Sends bytes, no more than room gave, never waiting: 0, or -1 when
     * the peer has gone. */
    int (*send)(void *peer, const char *bytes, size_t size);
} net_transport_t;

typedef struct net_session {
    router_session_t router; /* first: the session's user pointer */
    parser_session_t session;
    parser_config_t context;
    editor_config_t editor;
    parser_pager_t *pager; /* made at the first line the session runs */
    const net_transport_t *transport; /* null: a raw socket */
    void *peer;
    int out_fd;       /* the pair's end read for the protocol, or -1 */
    int page_rows;    /* the pager's length (0: no --More--) */
    int page_terminal; /* the peer is a terminal: paging applies */
    int pending;      /* the byte of this read step, 0 for none, -1 at end */
    int new_line;
    int skip_newline; /* a remote command's echoed end, not yet passed */
    int waiting;      /* output waits for the peer to take it */
    int gone;         /* the peer went, or a write to it failed */
    size_t input_start, input_count;
    char buffer[260];
    char line[256];
    unsigned char input[NET_INPUT_SIZE];
} net_session_t;

/* Prepares the session over the peer's socket fd (non-blocking), with no
 * transport a raw TCP session writing fd itself; with one, over a socket
 * pair, the editor's keys and options those of a peer's terminal and
 * newlines as CR LF when crlf.  page_rows sets the pager's length.  0, or
 * -1 when memory or descriptors are short (net_session_close then). */
int net_session_open(net_session_t *net, const net_transport_t *transport,
                     void *peer, int fd, int crlf, int page_rows);
/* Frees the session; what its queue could not send is counted in the line
 * "a session closed: N bytes of its output discarded" on standard output
 * when there was any.  The caller closes the peer's socket. */
void net_session_close(net_session_t *net);
/* The first prompt. */
void net_session_start(net_session_t *net);
/* Queues the peer's keys; returns how many fitted. */
size_t net_session_input(net_session_t *net, const unsigned char *bytes,
                         size_t size);
/* Room left in the input queue. */
size_t net_session_room(const net_session_t *net);
/* Feeds the queued keys to the session and moves its output on; 0 once
 * the session has ended (exit, the end of input, the peer gone). */
int net_session_run(net_session_t *net);
/* The end of the peer's input, as the session's last key. */
void net_session_hang_up(net_session_t *net);
/* Moves the session's output on as far as the peer takes it now (and
 * sets waiting when some is left); -1 once the peer has gone. */
int net_session_pump(net_session_t *net);
/* A window size the peer reported: each side 1..NET_SIZE_MAX, else the
 * report is refused (-1) and the size stays. */
int net_session_resize(net_session_t *net, long columns, long rows);
/* Runs one line without the editor (a remote command), never paging; 0
 * when it ran, 1 when it was refused. */
int net_session_exec(net_session_t *net, const char *line);

/* A listening socket on 127.0.0.1:port (0: any free port), its port
 * printed as "listening on PORT"; a failure ends the program with name in
 * its message. */
int net_listen(int port, const char *name);
/* Accepts a connection, non-blocking: its descriptor, or -1 when there was
 * none or when `used` of `capacity` sessions are in use, the peer then
 * told so in one line and closed. */
int net_accept(int listener, int used, int capacity);
/* The -n SESSIONS option of a server's command line, removed from it:
 * the capacity, `fallback` without it, 0 when its value is no number of
 * 1 or more. */
int net_capacity_option(int *argc, char ***argv, int fallback);

#endif
