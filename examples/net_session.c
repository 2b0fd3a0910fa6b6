/*
 * net_session.c - a shell session whose terminal is a network peer: keys
 * queued by the protocol, read one per step by the event-loop read; output
 * gathered and handed to the protocol's write.
 */
#define _POSIX_C_SOURCE 200809L

#include "net_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#define NET_BACKLOG 64 /* connections waiting for their accept */

static net_session_t *current(void) {
    return (net_session_t *)parser_session_current()->user;
}

void net_session_flush(net_session_t *net) {
    if (net->output_count > 0 && !net->gone &&
        net->transport->write(net->peer, net->output, net->output_count) != 0)
        net->gone = 1;
    net->output_count = 0;
}

static void put_byte(net_session_t *net, char c) {
    if (net->output_count == sizeof net->output)
        net_session_flush(net);
    net->output[net->output_count++] = c;
}

static int net_putchar(int c) {
    net_session_t *net = current();
    if (net->skip_newline) {
        net->skip_newline = 0;
        if (c == '\n')
            return c;
    }
    if (c == '\n' && net->crlf)
        put_byte(net, '\r');
    put_byte(net, (char)c);
    return (unsigned char)c;
}

/* Output is text of the library or the client, never the peer's format. */
static int net_vprintf(const char *format, va_list args) {
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0)
        return length;
    char *text = small;
    if ((size_t)length >= sizeof small) {
        text = malloc((size_t)length + 1);
        if (text == NULL)
            return -1;
        vsnprintf(text, (size_t)length + 1, format, args);
    }
    for (int i = 0; i < length; i++)
        net_putchar((unsigned char)text[i]);
    if (text != small)
        free(text);
    return length;
}

static int take_queued(net_session_t *net) {
    int c = net->input[net->input_start];
    net->input_start = (net->input_start + 1) % sizeof net->input;
    net->input_count--;
    return c;
}

/* The byte of this step; a second read in one step is the pager's key at
 * --More--, waited for on this peer alone (the other sessions wait too,
 * at most NET_MORE_WAIT_MS). */
static int net_getchar(void) {
    net_session_t *net = current();
    if (net->pending != 0) {
        int c = net->pending;
        net->pending = 0;
        return c;
    }
    if (net->input_count == 0) {
        net_session_flush(net);
        if (net->gone ||
            net->transport->wait(net->peer, NET_MORE_WAIT_MS) != 0 ||
            net->input_count == 0)
            return -1;
    }
    return take_queued(net);
}

int net_session_open(net_session_t *net, const net_transport_t *transport,
                     void *peer, int fd, int crlf) {
    memset(net, 0, sizeof *net);
    parser_init_config(&net->context);
    net->context.buffer = net->buffer;
    net->context.buffer_size = sizeof net->buffer;
    net->context.level = 0;
    editor_init_config(&net->editor);
    net->editor.line = net->line;
    net->editor.line_max = (int32_t)sizeof net->line - 1;
    net->editor.dot_mode = 0;
    /* A peer's keys, not those of the server's own terminal: Backspace
     * (DEL or ^H), ^W a word, ^U the line; 80x24 until the peer reports. */
    net->editor.backspace_key = 127;
    net->editor.backspace2_key = 8;
    net->editor.word_erase_key = 23;
    net->editor.kill_key = 21;
    editor_set_window_size(&net->editor, 24, 80);
    if (router_session_init(&net->session, &net->router, &net->context,
                            &net->editor) != 0 ||
        editor_set_options(&net->editor, EDITOR_OPT_ALL) != 0)
        return -1;
    /* Terminal calls on a socket fail harmlessly; the size comes from the
     * protocol. */
    net->session.settings.tty_fd = fd;
    net->session.settings.io.io_getchar = net_getchar;
    net->session.settings.io.io_putchar = net_putchar;
    net->session.settings.io.io_vprintf = net_vprintf;
    net->pager = parser_pager_create();
    if (net->pager == NULL)
        return -1;
    parser_pager_set_terminal(net->pager, 1);
    parser_pager_set_length(net->pager, 24);
    parser_session_set_pager(&net->session, net->pager);
    net->transport = transport;
    net->peer = peer;
    net->crlf = crlf;
    net->new_line = 1;
    return 0;
}

void net_session_close(net_session_t *net) {
    parser_pager_destroy(net->pager);
    net->pager = NULL;
    editor_cleanup_config(&net->editor);
    parser_cleanup_dyn_subtree_memory(NULL, &net->context);
}

static void show_prompt(net_session_t *net) {
    parser_session_t *previous = parser_session_activate(&net->session);
    parser_printf("%s", net->session.prompt);
    parser_session_activate(previous);
}

void net_session_start(net_session_t *net) {
    show_prompt(net);
    net_session_flush(net);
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

static int ended(const net_session_t *net) {
    return net->router.quit || net->editor.eof || net->gone;
}

/* One step of the event-loop read; a parsed line is followed by the next
 * prompt. */
static void step(net_session_t *net, int c) {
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
    net_session_flush(net);
    return !ended(net);
}

int net_session_resize(net_session_t *net, long columns, long rows) {
    if (columns < 1 || columns > NET_SIZE_MAX || rows < 1 ||
        rows > NET_SIZE_MAX)
        return -1;
    parser_session_t *previous = parser_session_activate(&net->session);
    editor_set_window_size(&net->editor, (int)rows, (int)columns);
    parser_pager_set_length(net->pager, (int)rows);
    parser_session_activate(previous);
    net_session_flush(net);
    return 0;
}

int net_session_exec(net_session_t *net, const char *line) {
    parser_session_t *previous = parser_session_activate(&net->session);
    int status = PARSER_BAD_INPUT;
    if (strlen(line) >= sizeof net->line)
        parser_printf("%% The command is longer than %d bytes\n",
                      (int)sizeof net->line - 1);
    else {
        /* The line was never typed here: its end is not echoed. */
        net->skip_newline = 1;
        status = parser_pager_parse_line(net->pager, line, &net->context);
        net->skip_newline = 0;
    }
    parser_session_activate(previous);
    net_session_flush(net);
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
