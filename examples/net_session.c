/*
 * net_session.c - a shell session whose terminal is a network peer: keys
 * queued by the server, read one per step by the event-loop read; output
 * held in the session's queue and moved on as the peer takes it.
 */
#define _POSIX_C_SOURCE 200809L

#include "net_session.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#define NET_BACKLOG 64 /* connections waiting for their accept */

static const char sessions_full[] =
    "% All sessions are in use; try again later\r\n";

static net_session_t *current(void) {
    return (net_session_t *)parser_session_current()->user;
}

/* The byte of this step; none for a second read in the same step. */
static int net_getchar(void) {
    net_session_t *net = current();
    int c = net->pending;
    net->pending = 0;
    return c;
}

static void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

/* A protocol's session writes one end of a pair, read for the protocol at
 * the other; its keys and newlines are those of the peer's terminal. */
static int open_pair(net_session_t *net, int crlf) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return -1;
    set_nonblocking(pair[0]);
    set_nonblocking(pair[1]);
    net->session.settings.tty_fd = pair[0];
    net->out_fd = pair[1];
    /* A peer's keys, not those of the server's own terminal: Backspace
     * (DEL or ^H), ^W a word, ^U the line; 80x24 until the peer reports. */
    net->editor.backspace_key = 127;
    net->editor.backspace2_key = 8;
    net->editor.word_erase_key = 23;
    net->editor.kill_key = 21;
    editor_set_window_size(&net->editor, NET_ROWS, 80);
    int32_t *flags = &net->session.settings.flags;
    *flags &= ~(PARSER_SESSION_TERMINAL_KEYS | PARSER_SESSION_CRLF);
    *flags |= crlf ? PARSER_SESSION_CRLF : 0;
    return editor_set_options(&net->editor, EDITOR_OPT_ALL);
}

int net_session_open(net_session_t *net, const net_transport_t *transport,
                     void *peer, int fd, int crlf, int page_rows) {
    memset(net, 0, sizeof *net);
    net->out_fd = -1;
    parser_init_config(&net->context);
    net->context.buffer = net->buffer;
    net->context.buffer_size = sizeof net->buffer;
    net->context.level = 0;
    editor_init_config(&net->editor);
    net->editor.line = net->line;
    net->editor.line_max = (int32_t)sizeof net->line - 1;
    net->editor.dot_mode = 0;
    if (router_session_init(&net->session, &net->router, &net->context,
                            &net->editor) != 0)
        return -1;
    net->session.settings.tty_fd = fd;
    net->session.settings.io.io_getchar = net_getchar;
    net->session.settings.flags |= PARSER_SESSION_HOLD_OUTPUT;
    net->transport = transport;
    net->peer = peer;
    net->page_rows = page_rows;
    net->page_terminal = 1;
    net->new_line = 1;
    return transport != NULL ? open_pair(net, crlf) : 0;
}

void net_session_close(net_session_t *net) {
    net_session_pump(net);
    size_t lost = parser_session_output_discarded(&net->session);
    if (lost > 0)
        printf("a session closed: %zu bytes of its output discarded\n", lost);
    fflush(stdout);
    parser_session_cleanup(&net->session);
    if (net->out_fd >= 0) {
        close(net->session.settings.tty_fd);
        close(net->out_fd);
    }
    parser_pager_destroy(net->pager);
    net->pager = NULL;
    editor_cleanup_config(&net->editor);
    parser_cleanup_dyn_subtree_memory(NULL, &net->context);
}

/* A remote command's line was never typed: the end the session echoes
 * for it, at the start of its output, does not go. */
static size_t skip_echoed_end(net_session_t *net, const char *bytes,
                              size_t size) {
    if (!net->skip_newline)
        return 0;
    net->skip_newline = 0;
    if (size >= 2 && bytes[0] == '\r' && bytes[1] == '\n')
        return 2;
    return size >= 1 && bytes[0] == '\n' ? 1 : 0;
}

/* One step of the pair's output on to the protocol: 1 when some went, 0
 * when none waits or the peer takes none now, -1 when it has gone. */
static int pass_on(net_session_t *net) {
    size_t room = net->transport->room(net->peer);
    if (room == 0) {
        net->waiting = 1;
        return 0;
    }
    char bytes[NET_CHUNK];
    ssize_t n = read(net->out_fd, bytes, room < sizeof bytes ? room : sizeof bytes);
    if (n <= 0)
        return 0;
    size_t skip = skip_echoed_end(net, bytes, (size_t)n);
    if ((size_t)n > skip &&
        net->transport->send(net->peer, bytes + skip, (size_t)n - skip) != 0)
        return -1;
    return 1;
}

int net_session_pump(net_session_t *net) {
    int moved = 1;
    net->waiting = 0;
    while (moved > 0 && !net->gone) {
        /* The queue into the descriptor; for a raw socket, that is all. */
        if (parser_session_flush(&net->session) != 0 && errno != EAGAIN)
            net->gone = 1;
        else if (net->transport == NULL)
            net->waiting = parser_session_output_pending(&net->session) > 0;
        moved = net->transport != NULL && !net->gone ? pass_on(net) : 0;
        net->gone |= moved < 0;
    }
    return net->gone ? -1 : 0;
}

static void show_prompt(net_session_t *net) {
    parser_session_t *previous = parser_session_activate(&net->session);
    parser_printf("%s", net->session.prompt);
    parser_session_activate(previous);
}

void net_session_start(net_session_t *net) {
    show_prompt(net);
    net_session_pump(net);
}

size_t net_session_room(const net_session_t *net) {
    return sizeof net->input - net->input_count;
}

size_t net_session_input(net_session_t *net, const unsigned char *bytes,
                         size_t size) {
    size_t taken = 0;
    for (; taken < size && net->input_count < sizeof net->input; taken++) {
        size_t end = (net->input_start + net->input_count) % sizeof net->input;
        net->input[end] = bytes[taken];
        net->input_count++;
    }
    return taken;
}

static int take_queued(net_session_t *net) {
    int c = net->input[net->input_start];
    net->input_start = (net->input_start + 1) % sizeof net->input;
    net->input_count--;
    return c;
}

static int ended(const net_session_t *net) {
    return net->router.quit || net->editor.eof || net->gone;
}

/* The pager (filters, --More--) costs a record of its own: an idle
 * session has none until it runs a line.  Without memory for it the line
 * runs without filters. */
static void need_pager(net_session_t *net) {
    if (net->pager != NULL)
        return;
    net->pager = parser_pager_create();
    if (net->pager == NULL)
        return;
    parser_pager_set_terminal(net->pager, net->page_terminal);
    parser_pager_set_length(net->pager, net->page_rows);
    parser_session_set_pager(&net->session, net->pager);
}

/* One step of the event-loop read; a parsed line is followed by the next
 * prompt. */
static void step(net_session_t *net, int c) {
    if (c == '\r' || c == '\n')
        need_pager(net);
    net->pending = c;
    int status =
        parser_session_read_and_parse_async(&net->session, &net->new_line);
    net->pending = 0;
    if (status != 0 && !ended(net))
        show_prompt(net);
}

int net_session_run(net_session_t *net) {
    while (net->input_count > 0 && !ended(net)) {
        int c = take_queued(net);
        /* A NUL is no key to the read loop. */
        if (c != 0)
            step(net, c);
    }
    net_session_pump(net);
    return !ended(net);
}

void net_session_hang_up(net_session_t *net) {
    if (!ended(net))
        step(net, -1);
    net_session_pump(net);
}

int net_session_resize(net_session_t *net, long columns, long rows) {
    if (columns < 1 || columns > NET_SIZE_MAX || rows < 1 ||
        rows > NET_SIZE_MAX)
        return -1;
    parser_session_t *previous = parser_session_activate(&net->session);
    editor_set_window_size(&net->editor, (int)rows, (int)columns);
    net->page_rows = (int)rows;
    if (net->pager != NULL)
        parser_pager_set_length(net->pager, net->page_rows);
    parser_session_activate(previous);
    net_session_pump(net);
    return 0;
}

int net_session_exec(net_session_t *net, const char *line) {
    net->page_rows = 0; /* the whole answer goes, as the window takes it */
    need_pager(net);
    parser_session_t *previous = parser_session_activate(&net->session);
    int status = PARSER_BAD_INPUT;
    if (strlen(line) >= sizeof net->line)
        parser_printf("%% The command is longer than %d bytes\n",
                      (int)sizeof net->line - 1);
    else if (net->pager != NULL) {
        net->skip_newline = 1;
        status = parser_pager_parse_line(net->pager, line, &net->context);
    }
    parser_session_activate(previous);
    net_session_pump(net);
    return status == PARSER_SUCCESS ? 0 : 1;
}

int net_listen(int port, const char *name) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, (struct sockaddr *)&address, sizeof address) != 0 ||
        listen(fd, NET_BACKLOG) != 0) {
        perror(name);
        exit(1);
    }
    socklen_t length = sizeof address;
    getsockname(fd, (struct sockaddr *)&address, &length);
    printf("listening on %d\n", ntohs(address.sin_port));
    fflush(stdout);
    return fd;
}

int net_accept(int listener, int used, int capacity) {
    int fd = accept(listener, NULL, NULL);
    if (fd < 0 || used < capacity) {
        if (fd >= 0)
            set_nonblocking(fd);
        return fd;
    }
    if (send(fd, sessions_full, sizeof sessions_full - 1, MSG_NOSIGNAL) < 0) {
        /* the client has gone already */
    }
    close(fd);
    return -1;
}

int net_capacity_option(int *argc, char ***argv, int fallback) {
    if (*argc > 2 && strcmp((*argv)[1], "-n") == 0) {
        fallback = atoi((*argv)[2]);
        *argc -= 2;
        *argv += 2;
    }
    return fallback > 0 ? fallback : 0;
}
