// The parse context and its results: initialising a context and reaching a
// nested results block.
// May call: the list.

#include <string.h>

#include "cliparse.h"
#include "engine/engine_private.h"

void parser_init_config(parser_config_t *context) {
    context->buffer = nullptr;
    context->tree = nullptr;
    context->alt_tree = nullptr;
    context->error_hook = nullptr;
    context->editor = nullptr;
    context->reserved3 = 0;
    context->in_parens = 0;
    context->alt_syntax = 0;
    context->chassis_line = 0;
    context->word_kind = -1;
    context->reserved9 = -1;
    memset(&context->dyn_subtrees, 0, sizeof context->dyn_subtrees);
    list_init("Dynamic Subtree List", 0, &context->dyn_subtrees);
    // An empty help table, so that releasing the lines of an unclosed
    // listing never meets an unset pointer.
    context->help_list = nullptr;
    context->help_collecting = 0;
    // An empty breadcrumb record, so that help and completion run before
    // the first parse see no breadcrumbs instead of an unset pointer.
    context->breadcrumb_store.count = 0;
    context->breadcrumbs = &context->breadcrumb_store;
}

parser_results_t *parser_get_result_subtree(const parser_results_t *results,
                                            uint32_t index) {
    if (index >= results->count)
        return nullptr;
    const parser_result_t &entry = results->entries[index];
    return entry.kind == PARSER_VALUE_SUBTREE ? entry.subtree : nullptr;
}
