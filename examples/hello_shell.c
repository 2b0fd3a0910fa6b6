/*
 * hello_shell.c - the guide's first shell: the commands of hello.cli,
 * compiled by cliparse-gen into hello.c and hello.h, and the editor reading
 * lines until `exit` or the end of the input.
 */
#include <stdio.h>

#include "cliparse.h"
#include "hello.h" /* generated from hello.cli */

static char greeting[64] = "Hello, world";
static int running = 1;

/* An action without captured words has the library's signature. */
void show_greeting(parser_config_t *context, parser_results_t *results,
                   void *arg) {
    (void)context, (void)results, (void)arg;
    parser_printf("%s\n", greeting);
}

/* WORD:text in the grammar becomes args->text. */
void set_greeting(parser_config_t *context,
                  const struct set_greeting_args *args, void *arg) {
    (void)context, (void)arg;
    snprintf(greeting, sizeof greeting, "%s", args->text);
}

void repeat_greeting(parser_config_t *context,
                     const struct repeat_greeting_args *args, void *arg) {
    (void)context, (void)arg;
    for (uint64_t i = 0; i < args->times; i++)
        parser_printf("%s\n", greeting);
}

void leave(parser_config_t *context, parser_results_t *results, void *arg) {
    (void)context, (void)results, (void)arg;
    running = 0;
}

/* The library never flushes standard output: flush before each key read. */
static void flush_output(void) {
    fflush(stdout);
}

int main(void) {
    static char buffer[256];
    static char line[200];
    static parser_config_t context;
    static editor_config_t editor;

    parser_init();
    parser_init_config(&context);
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    context.level = 0;
    context.tree = &hello_exec_tree;

    editor_init_config(&editor);
    editor.line = line;
    editor.line_max = (int32_t)sizeof line - 1;
    editor.prompt = hello_modes[0].prompt;
    editor.idle_hook = flush_output;
    editor_save_tty_state(&editor);
    editor_catch_signals(&editor);

    while (running && !editor.eof)
        editor_read_and_parse(&context, &editor);
    fflush(stdout);
    editor_cleanup_config(&editor);
    return 0;
}
