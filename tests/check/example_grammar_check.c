/* Checks the grammar of an example program exactly as the example builds
 * it: the example's source is included with its main renamed, and every
 * finding (error or warning) fails the test. */
#define main example_main
#include EXAMPLE_SOURCE /* first: it sets its feature macros */
#undef main

#include <stdio.h>

static void print_finding(int severity, const parser_node_t *node,
                          const char *message, void *arg) {
    (void)node;
    ++*(int *)arg;
    fprintf(stderr, "%s: %s\n",
            severity == PARSER_CHECK_ERROR ? "error" : "warning", message);
}

int main(void) {
    int findings = 0;
    int errors = parser_check_tree(&grammar, T_COUNT, print_finding, &findings);
    return errors == 0 && findings == 0 ? 0 : 1;
}
