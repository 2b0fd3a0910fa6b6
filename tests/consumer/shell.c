/* A grammar client: the same source against the grammar that cliparse-gen
 * compiled (shell.h) and, with LOADED, against the run-time loader. */
#include <cliparse.h>
#include <stdio.h>
#include <string.h>
#ifdef LOADED
#include <cliparse_grammar.h>
/* shell.h declares it for the compiled grammar. */
void show_release(parser_config_t *context, parser_results_t *results,
                  void *arg);
#else
#include "shell.h"
#endif

static int level = -1;

/* The end of a command writes a newline; the check wants only its line. */
static int quiet_putchar(int c) { return c; }

void show_release(parser_config_t *context, parser_results_t *results,
                  void *arg) {
    (void)context, (void)results, (void)arg;
}

#ifdef LOADED
static void set_level_entries(parser_config_t *context,
                              parser_results_t *results, void *arg) {
    (void)context, (void)arg;
    level = (int)results->entries[0].value.u64;
}
#else
void set_level(parser_config_t *context, const struct set_level_args *args,
               void *arg) {
    (void)context, (void)arg;
    level = (int)args->level;
}
#endif

int main(int argc, char **argv) {
    static char buffer[128];
    static parser_config_t context;
    const parser_tree_t *tree;
#ifdef LOADED
    static const cliparse_symbol_t symbols[] = {
        CLIPARSE_ACTION("show_release", show_release),
        CLIPARSE_ACTION("set_level", set_level_entries),
    };
    cliparse_grammar_t *grammar =
        cliparse_grammar_load(argv[1], NULL, 0, symbols, 2, NULL, NULL);
    if (grammar == NULL)
        return 1;
    tree = cliparse_grammar_tree(grammar, "exec");
#else
    (void)argv;
    tree = shell_modes[0].tree;
#endif
    (void)argc;
    parser_init();
    {
        parser_io_vector_t io = {NULL, quiet_putchar, NULL};
        parser_io_vector_set(&io);
    }
    parser_init_config(&context);
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    context.tree = tree;
    if (parser_parse_string("se le 7", &context, 0) != PARSER_SUCCESS ||
        level != 7)
        return 2;
#ifdef LOADED
    cliparse_grammar_free(grammar);
#endif
    parser_io_vector_set(NULL);
    printf("cliparse %s\n", parser_build_stamp.release);
    return 0;
}
