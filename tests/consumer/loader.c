/* A client of the run-time loader alone: it loads the grammar named on its
 * command line and lists the modes with their prompts, calling nothing of
 * libcliparse itself.  Linked as needed it then needs libcliparse only
 * through libcliparse-grammar, which must find it on its own. */
#include <cliparse_grammar.h>
#include <stdio.h>

static void no_action(parser_config_t *context, parser_results_t *results,
                      void *arg) {
    (void)context, (void)results, (void)arg;
}

int main(int argc, char **argv) {
    static const cliparse_symbol_t symbols[] = {
        CLIPARSE_ACTION("show_release", no_action),
        CLIPARSE_ACTION("set_level", no_action),
    };
    if (argc != 2)
        return 2;
    cliparse_grammar_t *grammar =
        cliparse_grammar_load(argv[1], NULL, 0, symbols, 2, NULL, NULL);
    if (grammar == NULL)
        return 1;
    for (size_t i = 0; i < cliparse_grammar_mode_count(grammar); i++) {
        const char *mode = cliparse_grammar_mode_name(grammar, i);
        const char *prompt = cliparse_grammar_prompt(grammar, mode);
        printf("mode %s, prompt '%s'\n", mode, prompt != NULL ? prompt : "");
    }
    cliparse_grammar_free(grammar);
    return 0;
}
