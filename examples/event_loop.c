/*
 * event_loop.c - the line editor fed from a client's poll() loop, with all
 * of the library's input and output going through the client's own hooks.
 *
 * The loop waits for standard input with a one-second timeout and counts the
 * timeouts as its own background work; each byte that arrives is handed to
 * editor_read_and_parse_async, which edits, completes, lists and, at the end
 * of a line, parses and runs the command.  Output is gathered in a buffer and
 * written once per event.
 */
#define _POSIX_C_SOURCE 200809L /* poll, isatty, read, write */

#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "cliparse.h"

/* ---- The client's I/O: one pending input byte, one output buffer. ---- */

static int pending_input; /* the byte the loop read, 0 for none, -1 at end */
static char output[4096];
static size_t output_length;

static void write_all(const char *text, size_t length) {
    while (length > 0) {
        ssize_t n = write(1, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= (size_t)n;
    }
}

static void flush_output(void) {
    write_all(output, output_length);
    output_length = 0;
}

static void append_output(const char *text, size_t length) {
    if (output_length + length > sizeof output)
        flush_output();
    if (length > sizeof output) {
        write_all(text, length);
        return;
    }
    memcpy(output + output_length, text, length);
    output_length += length;
}

static int loop_getchar(void) {
    int c = pending_input;
    pending_input = 0;
    return c;
}

static int loop_putchar(int c) {
    char byte = (char)c;
    append_output(&byte, 1);
    return (unsigned char)byte;
}

static int loop_vprintf(const char *format, va_list args) CLIPARSE_PRINTF(1, 0);
static int loop_vprintf(const char *format, va_list args) {
    char text[1024];
    int length = vsnprintf(text, sizeof text, format, args);
    if (length > 0)
        append_output(text, (size_t)length < sizeof text ? (size_t)length
                                                         : sizeof text - 1);
    return length;
}

static const parser_io_vector_t loop_io = {
    loop_getchar, loop_putchar, loop_vprintf };

/* ---- A small grammar: show ticks, say <word>, exit. ---- */

static unsigned long ticks;
static int running = 1;

static void show_ticks(parser_config_t *context, parser_results_t *results,
                       void *arg) {
    (void)context, (void)results, (void)arg;
    parser_printf("%lu idle seconds so far\n", ticks);
}

static void say(parser_config_t *context, parser_results_t *results,
                void *arg) {
    (void)context, (void)arg;
    parser_printf("%s\n", results->entries[0].value.string);
}

static void leave(parser_config_t *context, parser_results_t *results,
                  void *arg) {
    (void)context, (void)results, (void)arg;
    running = 0;
}

enum { T_EOL = 2, T_STRING = 5, T_KEYWORD = PARSER_NODE_KEYWORD, T_COUNT };

static const parser_node_ops_t ops[T_COUNT] = {
    [T_EOL] = PARSER_NODE_OPS(end_of_line),
    [T_STRING] = PARSER_NODE_OPS(string),
    [T_KEYWORD] = PARSER_NODE_OPS(keyword) };

static const parser_end_of_line_node_t eol_ticks = {
    { T_EOL, NULL, NULL, "", 0 }, show_ticks, NULL };
static const parser_end_of_line_node_t eol_say = {
    { T_EOL, NULL, NULL, "", 0 }, say, NULL };
static const parser_end_of_line_node_t eol_exit = {
    { T_EOL, NULL, NULL, "", 0 }, leave, NULL };
static const parser_node_t say_text = {
    T_STRING, &eol_say.node, NULL, "What to say", 0 };
static const parser_keyword_node_t kw_ticks = {
    { T_KEYWORD, &eol_ticks.node, NULL, "Idle seconds", 0 },
    "ticks", 0, 0, { 0 }, 0 };
static const parser_keyword_node_t kw_exit = {
    { T_KEYWORD, &eol_exit.node, NULL, "Leave", 0 }, "exit", 0, 0, { 0 }, 0 };
static const parser_keyword_node_t kw_say = {
    { T_KEYWORD, &say_text, &kw_exit.node, "Print a word", 0 },
    "say", 0, 0, { 0 }, 0 };
static const parser_keyword_node_t kw_show = {
    { T_KEYWORD, &kw_ticks.node, &kw_say.node, "Show", 0 },
    "show", 0, 0, { 0 }, 0 };
static const parser_tree_t grammar = { &kw_show.node, ops };

/* ---- The loop. ---- */

static editor_config_t editor;

/* Waits up to a second for a byte; 1 with *c set (-1 at end of input), 0 on
 * a timeout. */
static int wait_for_key(int *c) {
    struct pollfd fd = { 0, POLLIN, 0 };
    if (poll(&fd, 1, 1000) <= 0)
        return 0;
    unsigned char byte;
    *c = read(0, &byte, 1) == 1 ? byte : -1;
    return 1;
}

int main(void) {
    static char buffer[260];
    static char line[256];
    static parser_config_t context;
    int new_line = 1;

    parser_init();
    parser_io_vector_set(&loop_io);
    parser_init_config(&context);
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    context.level = 0;
    context.tree = &grammar;

    editor_init_config(&editor);
    editor.line = line;
    editor.line_max = (int32_t)sizeof line - 1;
    editor.dot_mode = 0;
    /* The asynchronous read leaves the terminal mode to its caller. */
    editor_save_tty_state(&editor);
    editor_set_tty_raw(&editor);
    /* Ending, stopping and continuing leave the terminal right (the raw
     * mode set just above comes back after a stop). */
    editor_catch_signals(&editor);

    int prompt_due = 1;
    while (running && !editor.eof) {
        int c;
        /* The asynchronous read writes no prompt of its own. */
        if (prompt_due)
            parser_printf("%s", editor.prompt);
        prompt_due = 0;
        flush_output();
        if (!wait_for_key(&c)) {
            ticks++;
            continue;
        }
        pending_input = c;
        if (editor_read_and_parse_async(&context, &editor, &new_line) != 0)
            prompt_due = 1;
    }
    flush_output();
    editor_restore_tty_state(&editor);
    editor_cleanup_config(&editor);
    parser_cleanup_dyn_subtree_memory(NULL, &context);
    return 0;
}
