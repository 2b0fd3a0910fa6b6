/*
 * ssh_sessions.c - the router's shell served over SSH, many sessions in one
 * process and one poll loop (libssh's event), each SSH channel its own
 * session.
 *
 *   ssh-sessions [-n SESSIONS] PORT HOST_KEY AUTHORIZED_KEYS
 *       listens on 127.0.0.1:PORT (0: any free port) and prints
 *       "listening on PORT"; serves at most SESSIONS connections at once
 *       (64 by default) and refuses the one beyond with a line saying so;
 *       SIGTERM or SIGINT ends it
 *
 * Only public keys log in: those of AUTHORIZED_KEYS (one "type base64
 * [comment]" a line; lines with options are skipped), whatever the user
 * name; passwords and keyboard-interactive are refused.  The host key is
 * the operator's file; the server has no key or password of its own.  A
 * pty request and window changes size the session's row and pages; a shell
 * request starts the session, an exec request ("ssh host 'show version'")
 * runs one line and answers its exit status: 0 when it ran, 1 when it was
 * refused.  Closing the channel ends the session.
 *
 * Each session holds its output in its queue, written to the channel as
 * far as its window goes: a --More-- waits in the queue for its key, and
 * a client that stops taking data has its session's output discarded with
 * a notice while the loop serves the others.
 */
#define _POSIX_C_SOURCE 200809L

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "net_session.h"

#define MAX_KEYS 64
#define MAX_AUTH_TRIES 6
#define LOGIN_SECONDS 30   /* from connecting to a running session */
#define KEY_LINE_SIZE 16384
#define CLOSE_SECONDS 5 /* for the client's close after the exit status */

typedef struct ssh_client {
    net_session_t net; /* first: found from the session's user pointer */
    ssh_session session;
    ssh_channel channel;
    struct ssh_server_callbacks_struct server_callbacks;
    struct ssh_channel_callbacks_struct channel_callbacks;
    time_t connected;
    int keys_exchanged;
    int auth_tries;
    int authenticated;
    int net_open;
    int pty;
    int shell;      /* a shell was asked for */
    int started;    /* its first prompt is out */
    char *command;  /* an exec request not yet run */
    int status;     /* the session ended: its exit status, sent once its
                     * last output has gone (-1: running) */
    time_t ended;
    int closed;     /* the channel closed, or the connection is done */
    time_t finished; /* the exit status sent: the client closes next */
    long columns, rows; /* a size not yet applied, 0: none */
} ssh_client_t;

static ssh_key authorized[MAX_KEYS];
static int authorized_count;
static int max_clients = 64;
static ssh_client_t **clients;
static int in_use;
static volatile sig_atomic_t stopping;
static int listener_ready;

static void on_stop(int signal_number) {
    (void)signal_number;
    stopping = 1;
}

/* ---- authorized keys ---- */

static void add_key_line(char *line) {
    char *save = NULL;
    char *type = strtok_r(line, " \t\r\n", &save);
    char *base64 = strtok_r(NULL, " \t\r\n", &save);
    if (type == NULL || type[0] == '#' || base64 == NULL ||
        authorized_count == MAX_KEYS)
        return;
    enum ssh_keytypes_e key_type = ssh_key_type_from_name(type);
    ssh_key key = NULL;
    if (key_type != SSH_KEYTYPE_UNKNOWN &&
        ssh_pki_import_pubkey_base64(base64, key_type, &key) == SSH_OK)
        authorized[authorized_count++] = key;
}

static int load_authorized_keys(const char *path) {
    FILE *file = fopen(path, "r");
    if (file == NULL)
        return -1;
    char line[KEY_LINE_SIZE];
    while (fgets(line, sizeof line, file) != NULL) {
        size_t length = strlen(line);
        if (length > 0 && line[length - 1] != '\n' && !feof(file)) {
            int c; /* too long for a key: skipped to its end */
            while ((c = fgetc(file)) != EOF && c != '\n') {
            }
            continue;
        }
        add_key_line(line);
    }
    fclose(file);
    return authorized_count > 0 ? 0 : -1;
}

static int is_authorized(ssh_key key) {
    for (int i = 0; i < authorized_count; i++)
        if (ssh_key_cmp(key, authorized[i], SSH_KEY_CMP_PUBLIC) == 0)
            return 1;
    return 0;
}

/* ---- the session's transport: its channel ---- */

/* What the channel's window takes now: a client that stops taking data
 * lets it close, and the session's output waits. */
static size_t channel_room(void *peer) {
    ssh_client_t *client = peer;
    if (client->channel == NULL || client->closed)
        return 0;
    return ssh_channel_window_size(client->channel);
}

static int write_to_channel(void *peer, const char *bytes, size_t size) {
    ssh_client_t *client = peer;
    if (client->channel == NULL || client->closed)
        return -1;
    /* Within the window the write never waits. */
    return ssh_channel_write(client->channel, bytes, (uint32_t)size) ==
                   (int)size
               ? 0
               : -1;
}

/* Reads what the channel holds into the session's queue: the bytes read,
 * 0 for none yet, -1 at its end. */
static int receive_from_channel(ssh_client_t *client) {
    char bytes[NET_INPUT_SIZE];
    size_t room = net_session_room(&client->net);
    int n = ssh_channel_read_nonblocking(client->channel, bytes,
                                         (uint32_t)room, 0);
    if (n == SSH_ERROR || (n == 0 && ssh_channel_is_eof(client->channel)))
        return -1;
    net_session_input(&client->net, (const unsigned char *)bytes, (size_t)n);
    return n;
}

static const net_transport_t transport = { channel_room, write_to_channel };

/* ---- callbacks: they take notes, the loop acts on them ---- */

static int on_pubkey(ssh_session session, const char *user,
                     struct ssh_key_struct *key, char signature_state,
                     void *userdata) {
    ssh_client_t *client = userdata;
    (void)session;
    (void)user;
    int valid = signature_state == SSH_PUBLICKEY_STATE_VALID;
    if ((valid || signature_state == SSH_PUBLICKEY_STATE_NONE) &&
        is_authorized(key)) {
        client->authenticated |= valid;
        return SSH_AUTH_SUCCESS; /* for a probe: the key would do */
    }
    client->auth_tries++;
    return SSH_AUTH_DENIED;
}

static int on_pty(ssh_session session, ssh_channel channel, const char *term,
                  int width, int height, int px_width, int px_height,
                  void *userdata) {
    ssh_client_t *client = userdata;
    (void)session, (void)channel, (void)term, (void)px_width, (void)px_height;
    client->pty = 1;
    client->columns = width;
    client->rows = height;
    return 0;
}

static int on_window_change(ssh_session session, ssh_channel channel,
                            int width, int height, int px_width, int px_height,
                            void *userdata) {
    ssh_client_t *client = userdata;
    (void)session, (void)channel, (void)px_width, (void)px_height;
    client->columns = width;
    client->rows = height;
    return 0;
}

static int on_shell(ssh_session session, ssh_channel channel, void *userdata) {
    ssh_client_t *client = userdata;
    (void)session, (void)channel;
    if (client->shell || client->command != NULL)
        return -1;
    client->shell = 1;
    return 0;
}

static int on_exec(ssh_session session, ssh_channel channel,
                   const char *command, void *userdata) {
    ssh_client_t *client = userdata;
    (void)session, (void)channel;
    if (client->shell || client->command != NULL)
        return -1;
    client->command = strdup(command);
    return client->command != NULL ? 0 : -1;
}

/* An end of file is read as such, after what came before it. */
static void on_channel_close(ssh_session session, ssh_channel channel,
                           void *userdata) {
    ssh_client_t *client = userdata;
    (void)session, (void)channel;
    client->closed = 1;
}

/* One session channel a connection, once it has logged in. */
static ssh_channel on_channel_open(ssh_session session, void *userdata) {
    ssh_client_t *client = userdata;
    if (!client->authenticated || client->channel != NULL)
        return NULL;
    client->channel = ssh_channel_new(session);
    if (client->channel == NULL)
        return NULL;
    struct ssh_channel_callbacks_struct *callbacks =
        &client->channel_callbacks;
    memset(callbacks, 0, sizeof *callbacks);
    callbacks->userdata = client;
    callbacks->channel_pty_request_function = on_pty;
    callbacks->channel_pty_window_change_function = on_window_change;
    callbacks->channel_shell_request_function = on_shell;
    callbacks->channel_exec_request_function = on_exec;
    callbacks->channel_close_function = on_channel_close;
    ssh_callbacks_init(callbacks);
    ssh_set_channel_callbacks(client->channel, callbacks);
    return client->channel;
}

/* ---- connections ---- */

static void close_client(ssh_event event, ssh_client_t *client) {
    if (client->net_open)
        net_session_close(&client->net);
    free(client->command);
    ssh_event_remove_session(event, client->session);
    ssh_disconnect(client->session);
    ssh_free(client->session); /* its channel with it */
    free(client);
}

/* The exit status and the channel's end; the client closes it next. */
static void finish(ssh_client_t *client, int status) {
    if (client->channel == NULL || client->closed) {
        client->closed = 1;
        return;
    }
    ssh_channel_request_send_exit_status(client->channel, status);
    ssh_channel_send_eof(client->channel);
    ssh_channel_close(client->channel);
    client->finished = time(NULL);
}

/* A step of the key exchange until it is done; -1 when it failed. */
static int exchange_keys(ssh_client_t *client) {
    if (client->keys_exchanged)
        return 0;
    int status = ssh_handle_key_exchange(client->session);
    client->keys_exchanged = status == SSH_OK;
    return status == SSH_OK || status == SSH_AGAIN ? 0 : -1;
}

static ssh_client_t *open_client(ssh_bind bind, int fd) {
    ssh_client_t *client = calloc(1, sizeof *client);
    if (client == NULL)
        return NULL;
    client->session = ssh_new();
    if (client->session == NULL) {
        free(client);
        return NULL;
    }
    client->connected = time(NULL);
    client->status = -1;
    struct ssh_server_callbacks_struct *callbacks = &client->server_callbacks;
    callbacks->userdata = client;
    callbacks->auth_pubkey_function = on_pubkey;
    callbacks->channel_open_request_session_function = on_channel_open;
    ssh_callbacks_init(callbacks);
    if (ssh_bind_accept_fd(bind, client->session, fd) != SSH_OK ||
        ssh_set_server_callbacks(client->session, callbacks) != SSH_OK) {
        ssh_free(client->session); /* closes fd */
        free(client);
        return NULL;
    }
    ssh_set_auth_methods(client->session, SSH_AUTH_METHOD_PUBLICKEY);
    /* The key exchange goes on in the loop, a step whenever the client's
     * bytes arrive: a slow client never holds up the others. */
    ssh_set_blocking(client->session, 0);
    if (exchange_keys(client) != 0) {
        ssh_free(client->session);
        free(client);
        return NULL;
    }
    return client;
}

static int on_listener(socket_t fd, int revents, void *userdata) {
    (void)fd, (void)revents, (void)userdata;
    listener_ready = 1;
    return 0;
}

static void accept_client(ssh_event event, ssh_bind bind, int listener) {
    int fd = net_accept(listener, in_use, max_clients);
    if (fd < 0)
        return;
    for (int i = 0; i < max_clients; i++) {
        if (clients[i] == NULL) {
            clients[i] = open_client(bind, fd);
            if (clients[i] != NULL) {
                ssh_event_add_session(event, clients[i]->session);
                in_use++;
            }
            return;
        }
    }
    close(fd);
}

/* The session starts with its channel's first request. */
static void start(ssh_client_t *client) {
    client->net_open = 1; /* closed with the client, even half open */
    if (net_session_open(&client->net, &transport, client,
                         ssh_get_fd(client->session), client->pty,
                         NET_ROWS) != 0) {
        finish(client, 1);
        return;
    }
    client->net.page_terminal = client->pty;
}

/* A size takes effect between keys, never inside a command; one outside
 * 1..NET_SIZE_MAX is refused. */
static void apply_window_size(ssh_client_t *client) {
    if (client->columns != 0 || client->rows != 0)
        net_session_resize(&client->net, client->columns, client->rows);
    client->columns = client->rows = 0;
}

/* The last output, then the status; a client that takes none of it for
 * CLOSE_SECONDS is not waited for. */
static void finish_after_output(ssh_client_t *client) {
    if (net_session_pump(&client->net) != 0)
        client->net.waiting = 0;
    if (!client->net.waiting || time(NULL) - client->ended >= CLOSE_SECONDS)
        finish(client, client->status);
}

/* The session has ended: the exit status goes once its output has. */
static void end_session(ssh_client_t *client, int status) {
    client->status = status;
    client->ended = time(NULL);
}

static void serve_shell(ssh_client_t *client) {
    if (!client->started) {
        net_session_start(&client->net);
        client->started = 1;
    }
    int n;
    while ((n = receive_from_channel(client)) > 0) {
        if (!net_session_run(&client->net)) {
            end_session(client, 0);
            return;
        }
    }
    if (client->net.gone)
        client->closed = 1;
    else if (n < 0)
        end_session(client, 0); /* the end of input ends the session */
}

/* 0 once the connection is done with. */
static int serve(ssh_client_t *client) {
    if (exchange_keys(client) != 0 || client->closed ||
        ssh_is_connected(client->session) == 0 ||
        client->auth_tries >= MAX_AUTH_TRIES)
        return 0;
    if (client->finished != 0)
        return time(NULL) - client->finished < CLOSE_SECONDS;
    if (!client->net_open && (client->shell || client->command != NULL))
        start(client);
    if (!client->net_open)
        return time(NULL) - client->connected < LOGIN_SECONDS;
    if (client->status < 0) {
        apply_window_size(client);
        if (client->command != NULL) {
            end_session(client,
                        net_session_exec(&client->net, client->command));
            free(client->command);
            client->command = NULL;
        } else if (net_session_pump(&client->net) == 0)
            serve_shell(client);
        if (client->net.gone)
            client->closed = 1;
    }
    if (client->status >= 0 && !client->closed)
        finish_after_output(client);
    return !client->closed;
}

static ssh_bind make_bind(const char *host_key) {
    ssh_key key = NULL;
    if (ssh_pki_import_privkey_file(host_key, NULL, NULL, NULL, &key) !=
        SSH_OK) {
        fprintf(stderr, "ssh-sessions: cannot load the host key %s\n",
                host_key);
        exit(1);
    }
    ssh_key_free(key);
    ssh_bind bind = ssh_bind_new();
    if (bind == NULL ||
        ssh_bind_options_set(bind, SSH_BIND_OPTIONS_HOSTKEY, host_key) != 0) {
        fprintf(stderr, "ssh-sessions: cannot use the host key %s\n",
                host_key);
        exit(1);
    }
    return bind;
}

static void serve_all(ssh_event event, ssh_bind bind, int listener) {
    while (!stopping) {
        ssh_event_dopoll(event, 1000);
        if (listener_ready) {
            listener_ready = 0;
            accept_client(event, bind, listener);
        }
        for (int i = 0; i < max_clients; i++) {
            if (clients[i] != NULL && !serve(clients[i])) {
                close_client(event, clients[i]);
                clients[i] = NULL;
                in_use--;
            }
        }
    }
}

int main(int argc, char **argv) {
    max_clients = net_capacity_option(&argc, &argv, max_clients);
    clients = calloc((size_t)max_clients, sizeof *clients);
    if (argc != 4 || max_clients == 0) {
        fprintf(stderr, "usage: ssh-sessions [-n SESSIONS] PORT HOST_KEY "
                        "AUTHORIZED_KEYS\n");
        return 2;
    }
    if (clients == NULL)
        return 1;
    struct sigaction stop;
    memset(&stop, 0, sizeof stop);
    stop.sa_handler = on_stop; /* no SA_RESTART: the poll returns */
    sigaction(SIGTERM, &stop, NULL);
    sigaction(SIGINT, &stop, NULL);
    signal(SIGPIPE, SIG_IGN);
    if (load_authorized_keys(argv[3]) != 0) {
        fprintf(stderr, "ssh-sessions: no public key in %s\n", argv[3]);
        return 1;
    }
    ssh_init();
    parser_init();
    ssh_bind bind = make_bind(argv[2]);
    int listener = net_listen(atoi(argv[1]), "ssh-sessions");
    ssh_event event = ssh_event_new();
    ssh_event_add_fd(event, listener, POLLIN, on_listener, NULL);
    serve_all(event, bind, listener);
    for (int i = 0; i < max_clients; i++)
        if (clients[i] != NULL)
            close_client(event, clients[i]);
    free(clients);
    ssh_event_remove_fd(event, listener);
    ssh_event_free(event);
    close(listener);
    ssh_bind_free(bind);
    for (int i = 0; i < authorized_count; i++)
        ssh_key_free(authorized[i]);
    ssh_finalize();
    return 0;
}
