// The library's own node-type operations, recognised by their addresses:
// they compute and hand over help lines and answers and run nothing of the
// client's, so the help walks may batch the lines they give (the help
// table's batch) without flushing before each of them.
// May call: nothing; it names the node types' operations only to
// recognise them.

#include "cliparse.h"
#include "help/help_private.h"

bool help_own_display_help(parser_display_help_fn *display_help) {
    // The keyword first: the row of nearly every node of a wide level.  A
    // dynamic node's row calls the client; the subtree rows are the walk's.
    static parser_display_help_fn *const kOwn[] = {
        parser_sub_display_help_keyword,
        parser_sub_display_help_string,
        parser_sub_display_help_boolean,
        parser_sub_display_help_end_of_line,
        parser_sub_display_help_unsigned_number,
        parser_sub_display_help_signed_number,
        parser_sub_display_help_address,
        parser_sub_display_help_ipaddress,
        parser_sub_display_help_ipmask,
        parser_sub_display_help_ethaddress};
    for (parser_display_help_fn *own : kOwn)
        if (display_help == own)
            return true;
    return false;
}

bool help_own_expand(parser_expand_fn *expand) {
    static parser_expand_fn *const kOwn[] = {
        parser_sub_expand_keyword,         parser_sub_expand_string,
        parser_sub_expand_boolean,         parser_sub_expand_end_of_line,
        parser_sub_expand_unsigned_number, parser_sub_expand_signed_number,
        parser_sub_expand_address,         parser_sub_expand_ipaddress,
        parser_sub_expand_ipmask,          parser_sub_expand_ethaddress,
        parser_sub_expand_subtree,         parser_sub_expand_dyn_subtree};
    for (parser_expand_fn *own : kOwn)
        if (expand == own)
            return true;
    return false;
}
