/*
 * telnet_sessions.c - the router's shell served to telnet clients, many
 * sessions in one poll loop, the protocol spoken by libtelnet.
 *
 *   telnet-sessions [-n SESSIONS] PORT
 *       listens on 127.0.0.1:PORT (0: any free port) and prints "listening
 *       on PORT"; serves at most SESSIONS clients at once (64 by default)
 *       and refuses the one beyond with a line saying so; SIGTERM or
 *       SIGINT ends it
 *
 * It negotiates as a device's telnet server does: it echoes (WILL ECHO),
 * no go-aheads either way (WILL and DO SUPPRESS-GO-AHEAD), so the client
 * sends each key as typed; the client's window size (DO NAWS) sizes the
 * session's row and pages; 8-bit data both ways (WILL and DO BINARY) for
 * UTF-8.
 *
 * Each session holds its output in its queue; libtelnet's send path takes
 * it as the client's socket (non-blocking) can: a --More-- waits in the
 * queue for its key, and a client that stops reading has its session's
 * output discarded with a notice while the loop serves the others.
 * Telnet has no login and carries everything in the clear: keep it
 * to a trusted network, or serve SSH (ssh_sessions.c).
 */
#define _POSIX_C_SOURCE 200809L

#include <stddef.h> /* before libtelnet.h, which uses size_t */

#include <errno.h>
#include <libtelnet.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "net_session.h"

#define STAGE_MAX 65536 /* protocol bytes waiting for the socket, at most */
#define LINGER_SECONDS 5 /* for the last output once the session ended */

typedef struct telnet_client {
    net_session_t net; /* first: found from the session's user pointer */
    telnet_t *telnet;
    int fd;
    char *stage; /* libtelnet's bytes the socket has not taken yet */
    size_t stage_length;
    time_t ended; /* the session ended: its last output goes first */
    int binary_out; /* the client takes 8-bit data: no CR NUL needed */
    int after_cr;   /* a NUL or LF after a CR is part of the Enter key */
    long columns, rows; /* a size report not yet applied, 0: none */
} telnet_client_t;

static const telnet_telopt_t options[] = {
    { TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT },
    { TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO },
    { TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO },
    { TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO },
    { -1, 0, 0 },
};

static int max_clients = 64;
static telnet_client_t **clients;
static int in_use;
static volatile sig_atomic_t stopping;

static void on_stop(int signal_number) {
    (void)signal_number;
    stopping = 1;
}

/* What the socket takes now of the staged bytes; the rest waits for it
 * to be writable.  The stage's memory is held only while bytes wait. */
static void send_staged(telnet_client_t *client) {
    if (client->stage == NULL)
        return;
    size_t done = 0;
    while (done < client->stage_length && !client->net.gone) {
        ssize_t n = send(client->fd, client->stage + done,
                         client->stage_length - done,
                         MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            done += (size_t)n;
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            client->net.gone = 1;
        else if (errno == EAGAIN)
            break;
    }
    client->stage_length -= done;
    memmove(client->stage, client->stage + done, client->stage_length);
    if (client->stage_length == 0) {
        free(client->stage);
        client->stage = NULL;
    }
}

/* libtelnet's output: staged, then sent as far as the socket takes it.
 * Only its own answers grow the stage past a chunk of session output; a
 * client that asks for more of them than STAGE_MAX without reading is
 * dropped. */
static void stage(telnet_client_t *client, const char *bytes, size_t size) {
    if (client->net.gone)
        return;
    char *grown = NULL;
    if (client->stage_length + size <= STAGE_MAX)
        grown = realloc(client->stage, client->stage_length + size);
    if (grown == NULL) {
        client->net.gone = 1;
        return;
    }
    client->stage = grown;
    memcpy(client->stage + client->stage_length, bytes, size);
    client->stage_length += size;
    send_staged(client);
}

/* Enter arrives as CR LF or CR NUL: one key. */
static void take_data(telnet_client_t *client, const char *bytes,
                      size_t size) {
    for (size_t i = 0; i < size; i++) {
        unsigned char c = (unsigned char)bytes[i];
        int part_of_enter = client->after_cr && (c == 0 || c == '\n');
        client->after_cr = c == '\r';
        if (!part_of_enter)
            net_session_input(&client->net, &c, 1);
    }
}

/* NAWS: width and height, two bytes each. */
static void take_window_size(telnet_client_t *client, const char *bytes,
                             size_t size) {
    if (size != 4)
        return;
    const unsigned char *b = (const unsigned char *)bytes;
    client->columns = (long)b[0] << 8 | b[1];
    client->rows = (long)b[2] << 8 | b[3];
}

static void on_event(telnet_t *telnet, telnet_event_t *event, void *user) {
    telnet_client_t *client = user;
    (void)telnet;
    switch (event->type) {
    case TELNET_EV_DATA:
        take_data(client, event->data.buffer, event->data.size);
        break;
    case TELNET_EV_SEND:
        stage(client, event->data.buffer, event->data.size);
        break;
    case TELNET_EV_IAC: /* a client's Interrupt Process is its ^C */
        if (event->iac.cmd == TELNET_IP)
            net_session_input(&client->net, (const unsigned char *)"\3", 1);
        break;
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
        if (event->neg.telopt == TELNET_TELOPT_BINARY)
            client->binary_out = event->type == TELNET_EV_DO;
        break;
    case TELNET_EV_SUBNEGOTIATION:
        if (event->sub.telopt == TELNET_TELOPT_NAWS)
            take_window_size(client, event->sub.buffer, event->sub.size);
        break;
    case TELNET_EV_ERROR:
        client->net.gone = 1;
        break;
    default:
        break;
    }
}

/* The session's output, a chunk at a time once the stage is empty (its
 * escapes at most double it). */
static size_t client_room(void *peer) {
    telnet_client_t *client = peer;
    send_staged(client);
    return client->stage_length == 0 && !client->net.gone ? NET_CHUNK : 0;
}

/* Outside binary mode a CR that is no line end goes as CR NUL. */
static int client_write(void *peer, const char *bytes, size_t size) {
    telnet_client_t *client = peer;
    size_t start = 0;
    for (size_t i = 0; i < size && !client->binary_out; i++) {
        if (bytes[i] == '\r' && (i + 1 == size || bytes[i + 1] != '\n')) {
            telnet_send(client->telnet, bytes + start, i + 1 - start);
            telnet_send(client->telnet, "", 1);
            start = i + 1;
        }
    }
    telnet_send(client->telnet, bytes + start, size - start);
    return client->net.gone ? -1 : 0;
}

/* Reads what the client sent into its session's queue; -1 once it has
 * gone.  Never more than the queue holds (telnet data is never longer
 * than the bytes that carry it). */
static int receive(telnet_client_t *client) {
    char bytes[512];
    size_t room = net_session_room(&client->net);
    if (room == 0)
        return 0;
    ssize_t n = read(client->fd, bytes, room < sizeof bytes ? room : sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return 0;
    if (n <= 0)
        return -1;
    telnet_recv(client->telnet, bytes, (size_t)n);
    return client->net.gone ? -1 : 0;
}

static const net_transport_t transport = { client_room, client_write };

static void close_client(telnet_client_t *client) {
    net_session_close(&client->net); /* its last output through libtelnet */
    if (client->telnet != NULL)
        telnet_free(client->telnet);
    close(client->fd);
    free(client->stage);
    free(client);
}

static telnet_client_t *open_client(int fd) {
    telnet_client_t *client = calloc(1, sizeof *client);
    if (client == NULL)
        return NULL;
    client->fd = fd;
    int opened =
        net_session_open(&client->net, &transport, client, fd, 1, NET_ROWS);
    client->telnet = telnet_init(options, on_event, 0, client);
    if (opened != 0 || client->telnet == NULL) {
        close_client(client);
        return NULL;
    }
    telnet_negotiate(client->telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(client->telnet, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(client->telnet, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(client->telnet, TELNET_DO, TELNET_TELOPT_NAWS);
    telnet_negotiate(client->telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(client->telnet, TELNET_DO, TELNET_TELOPT_BINARY);
    net_session_start(&client->net);
    return client;
}

/* A window size takes effect between keys, never inside a command. */
static void apply_window_size(telnet_client_t *client) {
    if (client->columns != 0 || client->rows != 0)
        net_session_resize(&client->net, client->columns, client->rows);
    client->columns = client->rows = 0;
}

/* 0 once the client is done with: its session ended and its last output
 * sent (or LINGER_SECONDS gone by), or the client gone. */
static int serve(telnet_client_t *client, short revents) {
    if (client->ended == 0 && (revents & ~POLLOUT) != 0) {
        if (receive(client) != 0)
            return 0;
        apply_window_size(client);
        if (!net_session_run(&client->net))
            client->ended = time(NULL);
    } else if (net_session_pump(&client->net) != 0)
        return 0;
    if (client->net.gone)
        return 0;
    return client->ended == 0 ||
           (client->net.waiting && time(NULL) - client->ended < LINGER_SECONDS);
}

static void accept_client(int listener) {
    int fd = net_accept(listener, in_use, max_clients);
    if (fd < 0)
        return;
    for (int i = 0; i < max_clients; i++) {
        if (clients[i] == NULL) {
            clients[i] = open_client(fd);
            in_use += clients[i] != NULL;
            return;
        }
    }
    close(fd);
}

int main(int argc, char **argv) {
    max_clients = net_capacity_option(&argc, &argv, max_clients);
    if (argc != 2 || max_clients == 0) {
        fprintf(stderr, "usage: telnet-sessions [-n SESSIONS] PORT\n");
        return 2;
    }
    clients = calloc((size_t)max_clients, sizeof *clients);
    struct pollfd *fds = calloc((size_t)max_clients + 1, sizeof *fds);
    int *owners = calloc((size_t)max_clients + 1, sizeof *owners);
    if (clients == NULL || fds == NULL || owners == NULL)
        return 1;
    struct sigaction stop;
    memset(&stop, 0, sizeof stop);
    stop.sa_handler = on_stop; /* no SA_RESTART: poll returns */
    sigaction(SIGTERM, &stop, NULL);
    sigaction(SIGINT, &stop, NULL);
    signal(SIGPIPE, SIG_IGN);
    parser_init();
    int listener = net_listen(atoi(argv[1]), "telnet-sessions");
    while (!stopping) {
        nfds_t count = 0;
        int lingering = 0;
        fds[count++] = (struct pollfd){ listener, POLLIN, 0 };
        for (int i = 0; i < max_clients; i++) {
            telnet_client_t *client = clients[i];
            if (client == NULL)
                continue;
            /* Output waiting: the socket's room; an ended session's last
             * output only. */
            short events = client->ended != 0 ? 0 : POLLIN;
            events |= client->net.waiting ? POLLOUT : 0;
            lingering |= client->ended != 0;
            owners[count] = i;
            fds[count++] = (struct pollfd){ client->fd, events, 0 };
        }
        if (poll(fds, count, lingering ? 1000 : -1) < 0)
            continue;
        if (fds[0].revents & POLLIN)
            accept_client(listener);
        for (nfds_t i = 1; i < count; i++) {
            telnet_client_t **slot = &clients[owners[i]];
            if ((fds[i].revents == 0 && (*slot)->ended == 0) ||
                serve(*slot, fds[i].revents))
                continue;
            close_client(*slot);
            *slot = NULL;
            in_use--;
        }
    }
    for (int i = 0; i < max_clients; i++)
        if (clients[i] != NULL)
            close_client(clients[i]);
    close(listener);
    free(owners);
    free(fds);
    free(clients);
    return 0;
}
