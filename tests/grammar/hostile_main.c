/* Prints every text of a grammar compiled by cliparse-gen with the prefix
 * "hostile" (check_hostile.sh): each mode's name and prompt, and each
 * keyword, boolean and end of line it reaches with its help, bytes outside
 * printable ASCII as octal escapes.  Built as C99 and as C++17; whatever
 * of a grammar's text became code instead of data would be missing here. */
#include <stdio.h>
#include <string.h>

#include "hostile.h"

#define MAX_SEEN 512

static const parser_node_t *seen[MAX_SEEN];
static size_t seen_count;

void act(parser_config_t *context, parser_results_t *results, void *arg) {
    (void)context, (void)results, (void)arg;
}

static void put_text(const char *text) {
    const unsigned char *p = (const unsigned char *)text;
    if (text == NULL) {
        fputs("NULL", stdout);
        return;
    }
    putchar('"');
    for (; *p != 0; p++) {
        if (*p == '\\' || *p == '"')
            printf("\\%c", *p);
        else if (*p < 32 || *p >= 127)
            printf("\\%03o", *p);
        else
            putchar(*p);
    }
    putchar('"');
}

static int visited(const parser_node_t *node) {
    size_t i;
    for (i = 0; i < seen_count; i++)
        if (seen[i] == node)
            return 1;
    if (seen_count < MAX_SEEN)
        seen[seen_count++] = node;
    return 0;
}

static int is_type(const parser_tree_t *tree, const parser_node_t *node,
                   parser_parse_fn *parse) {
    return tree->ops[node->type].parse == parse;
}

static void walk(const parser_tree_t *tree, const parser_node_t *list) {
    const parser_node_t *n;
    for (n = list; n != NULL; n = n->alternative) {
        if (visited(n))
            continue;
        if (is_type(tree, n, parser_sub_parse_keyword)) {
            fputs("keyword ", stdout);
            put_text(((const parser_keyword_node_t *)(const void *)n)->keyword);
        } else if (is_type(tree, n, parser_sub_parse_boolean)) {
            const parser_boolean_node_t *b =
                (const parser_boolean_node_t *)(const void *)n;
            fputs("boolean ", stdout);
            put_text(b->true_text);
            putchar(' ');
            put_text(b->false_text);
        } else if (is_type(tree, n, parser_sub_parse_end_of_line)) {
            const parser_end_of_line_node_t *e =
                (const parser_end_of_line_node_t *)(const void *)n;
            fputs("end", stdout);
            if (e->action == act && e->action_arg != NULL) {
                fputs(" arg ", stdout);
                put_text((const char *)e->action_arg);
            }
        } else {
            fputs(
                is_type(tree, n, parser_sub_parse_subtree) ? "subtree" : "node",
                stdout);
        }
        fputs(" help ", stdout);
        put_text(n->help);
        putchar('\n');
        if (is_type(tree, n, parser_sub_parse_subtree))
            walk(tree, ((const parser_subtree_node_t *)(const void *)n)
                           ->subtree->root);
        walk(tree, n->next);
    }
}

int main(void) {
    size_t m;
    for (m = 0; m < HOSTILE_MODE_COUNT; m++) {
        printf("mode %s prompt ", hostile_modes[m].name);
        put_text(hostile_modes[m].prompt);
        putchar('\n');
        walk(hostile_modes[m].tree, hostile_modes[m].tree->root);
    }
    return 0;
}
