/* Checks the grammars of an example program exactly as the example builds
 * them: the example's source is included with its main renamed, and every
 * finding (error or warning) fails the test.  EXAMPLE_TREES lists the
 * trees with the number of rows of their operations tables. */
#define main example_main
#include EXAMPLE_SOURCE /* first: it sets its feature macros */
#undef main

#include <stdio.h>

#ifdef EXAMPLE_EXTERN_TREE
extern const parser_tree_t EXAMPLE_EXTERN_TREE;
#endif

static void print_finding(int severity, const parser_node_t *node,
                          const char *message, void *arg) {
    (void)node;
    ++*(int *)arg;
    fprintf(stderr, "%s: %s\n",
            severity == PARSER_CHECK_ERROR ? "error" : "warning", message);
}

int main(void) {
    static const struct {
        const parser_tree_t *tree;
        uint32_t rows;
    } trees[] = {EXAMPLE_TREES};
    int findings = 0, errors = 0;
    for (size_t i = 0; i < sizeof trees / sizeof trees[0]; i++)
        errors += parser_check_tree(trees[i].tree, trees[i].rows, print_finding,
                                    &findings);
    return errors == 0 && findings == 0 ? 0 : 1;
}
