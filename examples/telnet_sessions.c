/*
 * telnet_sessions.c - the router's shell served to telnet clients, many
 * sessions in one poll loop, the protocol spoken by libtelnet.
 *
 *   telnet-sessions PORT   listens on 127.0.0.1:PORT (0: any free port),
 *                          prints "listening on PORT"; SIGTERM or SIGINT
 *                          ends it
 *
 * It negotiates as a device's telnet server does: it echoes (WILL ECHO),
 * no go-aheads either way (WILL and DO SUPPRESS-GO-AHEAD), so the client
 * sends each key as typed; the client's window size (DO NAWS) sizes the
 * session's row and pages; 8-bit data both ways (WILL and DO BINARY) for
 * UTF-8.  Telnet has no login and carries everything in the clear: keep it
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
#include <sys/time.h>
#include <unistd.h>

#include "net_session.h"

#define MAX_CLIENTS 64
#define SEND_TIMEOUT_S 5 /* a client that stops reading is dropped */

typedef struct telnet_client {
    net_session_t net; /* first: found from the session's user pointer */
    telnet_t *telnet;
    int fd;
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

static telnet_client_t *clients[MAX_CLIENTS];
static volatile sig_atomic_t stopping;

static void on_stop(int signal_number) {
    (void)signal_number;
    stopping = 1;
}

static void send_all(telnet_client_t *client, const char *bytes, size_t size) {
    while (size > 0 && !client->net.gone) {
        ssize_t n = send(client->fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            client->net.gone = 1;
            return;
        }
        bytes += n;
        size -= (size_t)n;
    }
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
        send_all(client, event->data.buffer, event->data.size);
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

/* The session's output: outside binary mode a CR that is no line end goes
 * as CR NUL. */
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
    if (n < 0 && errno == EINTR)
        return 0;
    if (n <= 0)
        return -1;
    telnet_recv(client->telnet, bytes, (size_t)n);
    return client->net.gone ? -1 : 0;
}

static int client_wait(void *peer, int timeout_ms) {
    telnet_client_t *client = peer;
    struct pollfd fd = { client->fd, POLLIN, 0 };
    int ready = poll(&fd, 1, timeout_ms);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    return ready == 0 ? 0 : receive(client);
}

static const net_transport_t transport = { client_write, client_wait };

static void close_client(telnet_client_t *client) {
    if (client->telnet != NULL)
        telnet_free(client->telnet);
    net_session_close(&client->net);
    close(client->fd);
    free(client);
}

static telnet_client_t *open_client(int fd) {
    telnet_client_t *client = calloc(1, sizeof *client);
    if (client == NULL)
        return NULL;
    client->fd = fd;
    struct timeval timeout = { SEND_TIMEOUT_S, 0 };
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int opened = net_session_open(&client->net, &transport, client, fd, 1);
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

/* 0 once the client's session has ended. */
static int serve(telnet_client_t *client) {
    if (receive(client) != 0)
        return 0;
    apply_window_size(client);
    return net_session_run(&client->net);
}

static void accept_client(int listener) {
    int fd = accept(listener, NULL, NULL);
    if (fd < 0)
        return;
    for (int i = 0; i < MAX_CLIENTS; i++) {
        if (clients[i] == NULL) {
            clients[i] = open_client(fd);
            return;
        }
    }
    close(fd);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: telnet-sessions PORT\n");
        return 2;
    }
    struct sigaction stop;
    memset(&stop, 0, sizeof stop);
    stop.sa_handler = on_stop; /* no SA_RESTART: poll returns */
    sigaction(SIGTERM, &stop, NULL);
    sigaction(SIGINT, &stop, NULL);
    signal(SIGPIPE, SIG_IGN);
    parser_init();
    int listener = net_listen(atoi(argv[1]), "telnet-sessions");
    while (!stopping) {
        struct pollfd fds[MAX_CLIENTS + 1];
        int owners[MAX_CLIENTS + 1];
        nfds_t count = 0;
        fds[count++] = (struct pollfd){ listener, POLLIN, 0 };
        for (int i = 0; i < MAX_CLIENTS; i++) {
            if (clients[i] != NULL) {
                owners[count] = i;
                fds[count++] = (struct pollfd){ clients[i]->fd, POLLIN, 0 };
            }
        }
        if (poll(fds, count, -1) < 0)
            continue;
        if (fds[0].revents & POLLIN)
            accept_client(listener);
        for (nfds_t i = 1; i < count; i++) {
            telnet_client_t **slot = &clients[owners[i]];
            if (fds[i].revents == 0 || serve(*slot))
                continue;
            close_client(*slot);
            *slot = NULL;
        }
    }
    for (int i = 0; i < MAX_CLIENTS; i++)
        if (clients[i] != NULL)
            close_client(clients[i]);
    close(listener);
    return 0;
}
