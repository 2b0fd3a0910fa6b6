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
 * switch, output filters), parse context and editor.  The session's terminal is the
 * client's socket: with no output hooks, everything a session writes goes
 * to its descriptor.  Input comes through a hook that hands over the byte
 * the loop read for the session current at the time.
 *
 * The sockets are non-blocking and each session holds its output
 * (PARSER_SESSION_HOLD_OUTPUT): a command's answer and the prompt after it
 * leave in one write when the loop flushes, and a client that does not
 * read makes its own session's output wait (or, once its queue is full,
 * be discarded) while the loop goes on serving everyone else.
 */
#define _POSIX_C_SOURCE 200809L

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cliparse.h"
#include "router_modes.h"

static int max_clients = 16;
static int page_rows; /* 0: no --More-- */

typedef struct client {
    router_session_t router; /* first: the session's user pointer */
    parser_session_t session;
    parser_config_t context;
    editor_config_t editor;
    parser_pager_t *pager; /* the session's output filters */
    char buffer[260];
    char line[256];
    int pending; /* the byte to hand over, 0 for none, -1 at end */
    int new_line;
    int fd;
} client_t;

static client_t **clients;

/* The input hook: the current session's pending byte. */
static int client_getchar(void) {
    client_t *client = (client_t *)parser_session_current()->user;
    int c = client->pending;
    client->pending = 0;
    return c;
}

static void show_prompt(client_t *client) {
    parser_session_t *previous = parser_session_activate(&client->session);
    parser_printf("%s", client->session.prompt);
    parser_session_activate(previous);
}

static client_t *open_client(int fd) {
    client_t *client = calloc(1, sizeof *client);
    if (client == NULL)
        return NULL;
    parser_init_config(&client->context);
    client->context.buffer = client->buffer;
    client->context.buffer_size = sizeof client->buffer;
    client->context.level = 0;
    editor_init_config(&client->editor);
    client->editor.line = client->line;
    client->editor.line_max = (int32_t)sizeof client->line - 1;
    client->editor.dot_mode = 0;
    if (router_session_init(&client->session, &client->router,
                            &client->context, &client->editor) != 0) {
        free(client);
        return NULL;
    }
    client->session.settings.tty_fd = fd;
    client->session.settings.io.io_getchar = client_getchar;
    client->session.settings.flags |= PARSER_SESSION_HOLD_OUTPUT;
    /* Filters ("| include ...") per client, and pages when asked: a held
     * session's --More-- waits in its queue, not in the loop. */
    client->pager = parser_pager_create();
    if (client->pager != NULL) {
        parser_pager_set_length(client->pager, page_rows);
        parser_pager_set_terminal(client->pager, 1);
        parser_session_set_pager(&client->session, client->pager);
    }
    client->fd = fd;
    client->new_line = 1;
    show_prompt(client);
    parser_session_flush(&client->session);
    return client;
}

/* What the peer can still take of the last answer goes; the rest is
 * dropped with the session. */
static void close_client(client_t *client) {
    parser_session_flush(&client->session);
    size_t lost = parser_session_output_discarded(&client->session);
    if (lost > 0)
        printf("a session closed: %zu bytes of its output discarded\n", lost);
    fflush(stdout);
    parser_session_cleanup(&client->session);
    close(client->fd);
    parser_pager_destroy(client->pager);
    editor_cleanup_config(&client->editor);
    parser_cleanup_dyn_subtree_memory(NULL, &client->context);
    free(client);
}

/* Feeds what arrived to the session, a byte a call; 0 once the client has
 * gone (end of input or exit). */
static int serve(client_t *client) {
    unsigned char bytes[256];
    ssize_t n = read(client->fd, bytes, sizeof bytes);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return 1;
    for (ssize_t i = 0; i < (n > 0 ? n : 1); i++) {
        client->pending = n > 0 ? bytes[i] : -1;
        int status = parser_session_read_and_parse_async(&client->session,
                                                         &client->new_line);
        if (client->router.quit || client->editor.eof)
            return 0;
        if (status != 0)
            show_prompt(client);
    }
    /* What the descriptor does not take now waits for POLLOUT. */
    return parser_session_flush(&client->session) == 0 || errno == EAGAIN;
}

static int listen_on(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, (struct sockaddr *)&address, sizeof address) != 0 ||
        listen(fd, 64) != 0) {
        perror("tcp-sessions");
        exit(1);
    }
    socklen_t length = sizeof address;
    getsockname(fd, (struct sockaddr *)&address, &length);
    printf("listening on %d\n", ntohs(address.sin_port));
    fflush(stdout);
    return fd;
}

static void accept_client(int listener) {
    static const char full[] = "% All sessions are in use; try again later\r\n";
    int fd = accept(listener, NULL, NULL);
    if (fd < 0)
        return;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (int i = 0; i < max_clients; i++) {
        if (clients[i] == NULL) {
            clients[i] = open_client(fd);
            if (clients[i] != NULL)
                return;
            break;
        }
    }
    if (write(fd, full, sizeof full - 1) < 0) {
        /* the client has gone already */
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
    int listener = listen_on(atoi(argv[1]));
    while (served_max == 0 || served < served_max) {
        int count = 0;
        fds[count++] = (struct pollfd){ listener, POLLIN, 0 };
        for (int i = 0; i < max_clients; i++) {
            if (clients[i] != NULL) {
                /* Output pending: wait until the peer can take more. */
                short events = parser_session_output_pending(
                                   &clients[i]->session) > 0
                                   ? POLLIN | POLLOUT
                                   : POLLIN;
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
                goes_on = parser_session_flush(&owners[i]->session) == 0 ||
                          errno == EAGAIN;
            if (goes_on && (revents & ~POLLOUT) != 0)
                goes_on = serve(owners[i]);
            if (goes_on)
                continue;
            for (int j = 0; j < max_clients; j++)
                if (clients[j] == owners[i])
                    clients[j] = NULL;
            close_client(owners[i]);
            served++;
        }
    }
    close(listener);
    free(owners);
    free(fds);
    free(clients);
    return 0;
}
