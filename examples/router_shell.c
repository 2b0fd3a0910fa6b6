/*
 * router_shell.c - a small router-like device shell built on cliparse.
 *
 * Plain C11: the command language is router.cli, compiled by cliparse-gen
 * into static const data (router.c, router.h); the state the commands
 * change lives in a few tables (router_names.c, router_config.c), the
 * enable secret as its hash (router_secret.c), and the library's editor
 * reads the lines (history, TAB, '?', the error caret).
 *
 *     router-shell              a session on the terminal
 *     router-shell -f FILE      runs the commands of FILE, then exits
 *     router-shell < FILE       the same from standard input
 *
 * A command file skips blank lines and comments ('!' or '#' first), reports
 * each failing line as FILE:LINE, stops at `exit` in exec mode, and the
 * shell exits with 1 when a line failed.  Modes as on a router: user and
 * privileged exec (`enable`, `disable`), `configure terminal`, `interface
 * NAME` and `router ospf N`, `exit`, `end` or Control-Z, and `do` for an
 * exec command from any configuration mode.
 *
 * On a terminal the editor's options are all on: arrow, Home, End and
 * Delete keys, Control-C cancels the line, Control-Z runs the line and ends
 * configuration, UTF-8 text, resizing, and notices printed above the line
 * (every few seconds after `terminal monitor`).
 */
#define _POSIX_C_SOURCE 200809L /* isatty, poll, sigaction, getline */

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "cliparse.h"
#include "router.h" /* the grammar, compiled from router.cli */
#include "router_state.h"

int running = 1;
parser_config_t context;
editor_config_t editor;
parser_session_t session;

/* ------------------------------------------------------------------------
 * Modes, on the library's sessions
 * ------------------------------------------------------------------------ */

/* The session's modes, from the table router.cli compiles to: config above
 * exec, and the submodes above config, falling back to it, so that a
 * config command typed in a submode runs as on a router (`interface eth2`
 * from config-if enters eth2). */
static parser_mode_t modes[ROUTER_MODE_COUNT];

static void make_modes(void) {
    for (int i = 0; i < ROUTER_MODE_COUNT; i++)
        modes[i] = (parser_mode_t){ router_modes[i].name,
                                    router_modes[i].prompt,
                                    router_modes[i].tree, NULL, NULL,
                                    router_modes[i].end >= 0
                                        ? &modes[router_modes[i].end]
                                        : NULL };
    modes[MODE_CONFIG].parent = &modes[MODE_EXEC];
    for (int i = MODE_CONFIG_IF; i <= MODE_CONFIG_ROUTER; i++)
        modes[i].parent = modes[i].fallback = &modes[MODE_CONFIG];
}

/* The session builds the prompt from the host name and the mode; exec
 * mode's also says the level: `>` or `#`. */
static void make_prompt(void) {
    if (parser_session_mode(&session) == &modes[MODE_EXEC])
        snprintf(session.prompt, sizeof session.prompt, "%s%s ", hostname,
                 context.level >= PRIVILEGED ? "#" : ">");
}

void enter_mode(enum mode mode, void *value) {
    if (parser_session_enter_mode(&session, &modes[mode], value) != 0)
        refuse("Too many nested modes");
}

void *mode_value(void) {
    return parser_session_mode_value(&session);
}

void configure(parser_config_t *ctx, parser_results_t *results, void *arg) {
    (void)ctx, (void)results, (void)arg;
    enter_mode(MODE_CONFIG, NULL);
}

/* `logging console-commands` and its no form: the session's switch. */
void set_logging(parser_config_t *ctx, parser_results_t *results, void *arg) {
    (void)ctx, (void)results;
    session.settings.log_cmds = arg != NULL;
}

int logging_on(void) {
    return session.settings.log_cmds != 0;
}

void disable(parser_config_t *context, parser_results_t *results,
             void *arg) {
    (void)results, (void)arg;
    context->level = USER_LEVEL;
}

/* `exit` in exec mode ends the shell; in a command file the lines after
 * it are not run, as in a shell script. */
void leave(parser_config_t *context, parser_results_t *results,
           void *arg) {
    (void)context, (void)results, (void)arg;
    running = 0;
    parser_session_stop_file(&session);
}

/* ------------------------------------------------------------------------
 * Terminal settings
 * ------------------------------------------------------------------------ */

void show_history(parser_config_t *context, parser_results_t *results,
                  void *arg) {
    (void)context, (void)results, (void)arg;
    const editor_history_entry_t *entry = NULL;
    while ((entry = editor_history_next(&editor, entry)) != NULL)
        parser_printf("  %s\n", entry->text);
}

/* `terminal monitor`: a notice every few seconds, printed above the line. */
static int monitor;

void set_monitor(parser_config_t *context, parser_results_t *results,
                 void *arg) {
    (void)context, (void)results;
    monitor = arg != NULL;
}

/* Paging and the filters after "|", on every line: the session's pager. */
static parser_pager_t *pager;

/* `terminal length N`: lines on a page, 0 for no paging. */

void set_length(parser_config_t *context,
                const struct set_length_args *args, void *arg) {
    (void)context, (void)arg;
    parser_pager_set_length(pager, (int)args->lines);
}

/* ------------------------------------------------------------------------
 * The terminal
 * ------------------------------------------------------------------------ */

/* Before each key read: the trace back if the last key's '?' or TAB met
 * a secret, the monitor's notice when one is due, then the output flushed
 * (the library never flushes standard output) so the echo and the
 * listings show at once. */
static void idle(void) {
    static time_t next_notice;
    resume_trace();
    time_t now = time(NULL);
    if (monitor && now >= next_notice) {
        if (next_notice != 0) {
            char text[80];
            snprintf(text, sizeof text,
                     "%%SYS-5-NOTICE: monitor notice at %ld", (long)now);
            editor_print_message(&editor, text);
        }
        next_notice = now + 3;
    }
    fflush(stdout);
}

/* On a terminal keys are read straight from descriptor 0, waiting at most
 * a second, so the idle hook runs while nobody types (and at once after a
 * window change interrupts the wait). */
static int read_key(void) {
    struct pollfd fd = { 0, POLLIN, 0 };
    int ready = poll(&fd, 1, 1000);
    if (ready <= 0)
        return 0;
    unsigned char c;
    ssize_t n = read(0, &c, 1);
    if (n == 1)
        return c;
    return n < 0 && errno == EINTR ? 0 : -1;
}

static void on_window_change(int number) {
    (void)number;
    editor_window_changed(&editor);
}

/* Control-Z is the session's end character: it runs the line and returns
 * to exec mode, as `end` does.  A line the tokenizer refuses stays out of
 * the history: `enable secret "WORD` with its quote left open never runs,
 * so nothing else would take it out. */
static void setup_terminal(void) {
    session.settings.io.io_getchar = read_key;
    if (editor_set_options(&editor,
                           EDITOR_OPT_ALL | EDITOR_OPT_FORGET_REFUSED) != 0)
        return;
    struct sigaction winch = { .sa_handler = on_window_change };
    winch.sa_flags = SA_RESTART; /* the wait for a key still ends */
    sigaction(SIGWINCH, &winch, NULL);
}

/* ------------------------------------------------------------------------
 * Sessions and command files
 * ------------------------------------------------------------------------ */

static void run_terminal(void) {
    parser_printf("cliparse demo router: '?' for help, TAB to complete, "
                  "'enable' to configure.\n");
    parser_session_tty_raw(&session);
    while (running && !editor.eof) {
        make_prompt();
        parser_session_set_screen(&session);
        parser_session_read_and_parse(&session);
        wipe_line_buffers();
    }
    parser_session_tty_restore(&session);
}

/* A command file, unpaged but filtered: the lines that failed to parse and
 * those whose action refused them (refuse() counts them, and reports them
 * with their place as the file reports the others). */
static int run_file(FILE *stream, const char *name) {
    parser_pager_set_length(pager, 0);
    in_command_file = 1;
    int failed = parser_session_run_file(&session, stream, name, 0);
    in_command_file = 0;
    wipe_line_buffers();
    return failed < 0 ? 1 : failed + refused_lines;
}

/* -f FILE runs a command file; --length N sets the page length (0: no
 * paging); --pager is the default and stays for older scripts. */
static int read_arguments(int argc, char **argv, const char **file) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-f") == 0 && i + 1 < argc)
            *file = argv[++i];
        else if (strcmp(argv[i], "--length") == 0 && i + 1 < argc)
            parser_pager_set_length(pager, atoi(argv[++i]));
        else if (strcmp(argv[i], "--pager") != 0)
            return -1;
    }
    return 0;
}

int main(int argc, char **argv) {
    static char buffer[300];
    static char line[256];
    const char *file = NULL;
    pager = parser_pager_create();
    if (pager == NULL || read_arguments(argc, argv, &file) != 0) {
        fprintf(stderr, "usage: %s [-f FILE] [--length N]\n", argv[0]);
        parser_pager_destroy(pager);
        return 2;
    }

    parser_init();
    parser_init_config(&context);
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    context.level = USER_LEVEL;

    editor_init_config(&editor);
    editor.line = line;
    editor.line_max = (int32_t)sizeof line - 1;
    editor.dot_mode = 0;
    editor.idle_hook = idle;
    make_modes();
    parser_session_init(&session, &context, &editor, &modes[MODE_EXEC]);
    parser_session_set_host(&session, hostname);
    parser_session_set_pager(&session, pager);
    /* Never leave the terminal raw: a dropped SSH or telnet connection
     * (SIGHUP), a closed pipe, SIGTERM, SIGQUIT and SIGINT restore it
     * before the shell ends; a stop gives it back and a continue returns
     * to raw mode and redraws the line. */
    editor_save_tty_state(&editor);
    editor_catch_signals(&editor);
    /* `logging console-commands` must not let a stalled system logger
     * stall the shell: the records syslog() would send, never waiting. */
    parser_log_nonblocking(1, NULL, 0, 0);

    int failed = 0;
    if (file != NULL) {
        FILE *stream = fopen(file, "r");
        if (stream == NULL) {
            perror(file);
            parser_pager_destroy(pager);
            return 2;
        }
        failed = run_file(stream, file);
        fclose(stream);
    } else if (isatty(0)) {
        setup_terminal();
        run_terminal();
    } else {
        failed = run_file(stdin, "stdin");
    }
    parser_pager_destroy(pager);
    fflush(stdout);
    editor_cleanup_config(&editor);
    parser_cleanup_dyn_subtree_memory(NULL, &context);
    return failed > 0 ? 1 : 0;
}
