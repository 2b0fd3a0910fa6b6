// Help for a level: the help line of every node of one list.
// May call: the engine's help walk and the help text table.

#include "cliparse.h"
#include "help/help_private.h"

void help_display_level(const parser_node_t *list, parser_config_t *context,
                        HelpMoreFn more, void *arg) {
    if (list == nullptr)
        return;
    parser_start_help_text(context);
    if (list->type == PARSER_NODE_DYNAMIC)
        display_node_help(list, context);
    else
        list_level_help(list, context, 0, help_batched_display_help);
    if (more != nullptr)
        more(arg, context);
    parser_stop_help_text(context);
}

void parser_display_help_for_level(const parser_node_t *list,
                                   parser_config_t *context) {
    help_display_level(list, context, nullptr, nullptr);
}
