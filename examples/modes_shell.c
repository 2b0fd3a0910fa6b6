/*
 * modes_shell.c - a router shell with modes, on the session layer.
 *
 *   modes-shell                 interactive: the prompt follows the mode
 *                               (exit, end, Control-Z)
 *   modes-shell [-k] [-e] FILE  runs a command file ("-" for standard
 *                               input); stops at exit in exec mode and at
 *                               the first failing line unless -k, echoes
 *                               each line with -e, and exits 1 when a
 *                               line failed
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "cliparse.h"
#include "router_modes.h"

static parser_session_t session;
static router_session_t router;
static parser_config_t context;
static editor_config_t editor;
static char buffer[260];
static char line[256];

static int run_file(const char *name, int flags) {
    FILE *stream = strcmp(name, "-") == 0 ? stdin : fopen(name, "r");
    if (stream == NULL) {
        perror(name);
        return 2;
    }
    int failed = parser_session_run_file(&session, stream, name, flags);
    if (stream != stdin)
        fclose(stream);
    return failed != 0 ? 1 : 0;
}

int main(int argc, char **argv) {
    int flags = PARSER_RUN_STOP_AT_ERROR;
    int opt;
    while ((opt = getopt(argc, argv, "ke")) != -1) {
        if (opt == 'k')
            flags &= ~PARSER_RUN_STOP_AT_ERROR;
        else if (opt == 'e')
            flags |= PARSER_RUN_ECHO;
        else
            return 2;
    }
    parser_init();
    parser_init_config(&context);
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    context.level = 0;
    editor_init_config(&editor);
    editor.line = line;
    editor.line_max = (int32_t)sizeof line - 1;
    editor.dot_mode = 0;
    if (router_session_init(&session, &router, &context, &editor) != 0)
        return 2;
    /* Output filters and --More-- paging, the session's own. */
    parser_pager_t *pager = parser_pager_create();
    parser_session_set_pager(&session, pager);

    int status = 0;
    if (optind < argc) {
        status = run_file(argv[optind], flags);
    } else {
        /* Never leave the terminal raw: the endings of the process
         * (SIGHUP, SIGPIPE, SIGTERM, SIGQUIT, SIGINT) give it back as
         * saved here, and a stop gives it back until the continue. */
        editor_save_tty_state(&editor);
        editor_catch_signals(&editor);
        /* Raw mode for the whole session: Control-Z is then a key. */
        parser_session_tty_raw(&session);
        while (!router.quit && !editor.eof)
            parser_session_read_and_parse(&session);
        parser_session_tty_restore(&session);
    }
    fflush(stdout);
    parser_pager_destroy(pager);
    editor_cleanup_config(&editor);
    parser_cleanup_dyn_subtree_memory(NULL, &context);
    return status;
}
