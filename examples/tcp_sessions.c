/*
 * tcp_sessions.c - many users of one shell in one process: a TCP server
 * whose poll() loop feeds every connected client's bytes to that client's
 * own session through the event-loop read.
 *
 *   tcp-sessions [-n SESSIONS] [-p ROWS] PORT [MAX]
 *       listens on 127.0.0.1:PORT (0: any free port) and prints "listening
 *       on PORT"; serves at most SESSIONS clients at once (16 by default)
 *       and refuses the one beyond with a line saying so; with ROWS,
 *       pages output at --More-- every ROWS rows; with MAX, stops after
 *       MAX clients have come and gone
 *
 * Each client has its own session (modes, prompt, trace level, logging
 * switch, output filters), parse context and editor: a net_session_t of
 * net_session.c, shared with the telnet and SSH servers, which also
 * gives the three their listening socket and accept.  The session's
 * terminal is the client's socket: with no output hooks, everything a
 * session writes goes to its descriptor.  Input comes through a hook that
 * hands over the byte the loop read for the session current at the time.
 *
 * The sockets are non-blocking and each session holds its output
 * (PARSER_SESSION_HOLD_OUTPUT): a command's answer and the prompt after it
 * leave in one write when the loop flushes, and a client that does not
 * read makes its own session's output wait (or, once its queue is full,
 * be discarded) while the loop goes on serving everyone else.
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "net_session.h"

static int max_clients = 16;
static int page_rows; /* 0: no --More-- */

typedef struct client {
    net_session_t net; /* first: found from the session's user pointer */
    int fd;
} client_t;

static client_t **clients;
static int in_use;

static client_t *open_client(int fd) {
    client_t *client = calloc(1, sizeof *client);
    if (client == NULL)
        return NULL;
    client->fd = fd;
    /* No transport: the session's queue writes the socket itself.  A held
     * session's --More-- waits in its queue, not in the loop. */
    if (net_session_open(&client->net, NULL, client, fd, 1, page_rows) != 0) {
        net_session_close(&client->net);
        free(client);
        return NULL;
    }
    net_session_start(&client->net);
    return client;
}

/* What the peer can still take of the last answer goes; the rest is
 * dropped with the session. */
static void close_client(client_t *client) {
    net_session_close(&client->net);
    close(client->fd);
    free(client);
}

/* Queues what arrived and feeds it to the session; 0 once the client has
 * gone (end of input or exit). */
static int serve(client_t *client) {
    unsigned char bytes[NET_INPUT_SIZE];
    size_t room = net_session_room(&client->net);
    ssize_t n = read(client->fd, bytes, room);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return 1;
    if (n <= 0) {
        net_session_hang_up(&client->net);
        return 0;
    }
    net_session_input(&client->net, bytes, (size_t)n);
    return net_session_run(&client->net);
}

static void accept_client(int listener) {
    int fd = net_accept(listener, in_use, max_clients);
    if (fd < 0)
        return;
    for (int i = 0; i < max_clients; i++) {
        if (clients[i] == NULL) {
            clients[i] = open_client(fd);
            in_use += clients[i] != NULL;
            if (clients[i] == NULL)
                close(fd);
            return;
        }
    }
    close(fd);
}

int main(int argc, char **argv) {
    while (argc > 2 && (strcmp(argv[1], "-n") == 0 ||
                        strcmp(argv[1], "-p") == 0)) {
        *(argv[1][1] == 'n' ? &max_clients : &page_rows) = atoi(argv[2]);
        argc -= 2, argv += 2;
    }
    if (argc < 2 || max_clients < 1) {
        fprintf(stderr, "usage: tcp-sessions [-n SESSIONS] [-p ROWS] PORT [MAX]\n");
        return 2;
    }
    int served_max = argc > 2 ? atoi(argv[2]) : 0;
    clients = calloc((size_t)max_clients, sizeof *clients);
    struct pollfd *fds = calloc((size_t)max_clients + 1, sizeof *fds);
    client_t **owners = calloc((size_t)max_clients + 1, sizeof *owners);
    if (clients == NULL || fds == NULL || owners == NULL)
        return 1;
    int served = 0;
    signal(SIGPIPE, SIG_IGN); /* a client that hangs up ends its session */
    parser_init();
    int listener = net_listen(atoi(argv[1]), "tcp-sessions");
    while (served_max == 0 || served < served_max) {
        int count = 0;
        fds[count++] = (struct pollfd){ listener, POLLIN, 0 };
        for (int i = 0; i < max_clients; i++) {
            if (clients[i] != NULL) {
                /* Output pending: wait until the peer can take more. */
                short events =
                    clients[i]->net.waiting ? POLLIN | POLLOUT : POLLIN;
                owners[count] = clients[i];
                fds[count++] = (struct pollfd){ clients[i]->fd, events, 0 };
            }
        }
        if (poll(fds, (nfds_t)count, -1) < 0)
            break;
        if (fds[0].revents & POLLIN)
            accept_client(listener);
        for (int i = 1; i < count; i++) {
            short revents = fds[i].revents;
            if (revents == 0)
                continue;
            int goes_on = 1;
            if (revents & POLLOUT)
                goes_on = net_session_pump(&owners[i]->net) == 0;
            if (goes_on && (revents & ~POLLOUT) != 0)
                goes_on = serve(owners[i]);
            if (goes_on)
                continue;
            for (int j = 0; j < max_clients; j++)
                if (clients[j] == owners[i])
                    clients[j] = NULL;
            close_client(owners[i]);
            in_use--;
            served++;
        }
    }
    close(listener);
    free(owners);
    free(fds);
    free(clients);
    return 0;
}
