/* forms.c compiled for the loader, as C: its operations in the slots of
 * each form's row (null where the library's operation of the type stays),
 * indexed by the forms' order in forms.h. */
#include <string.h>

#include "cliparse.h"
#include "forms.c"

extern const parser_node_ops_t cligrammar_form_ops[5];
const parser_node_ops_t cligrammar_form_ops[5] = {
    {NULL, NULL, NULL, NULL, NULL},
    {P_dotted_mac_parse, NULL, P_dotted_mac_display_help, NULL, NULL},
    {P_contiguous_mask_parse, NULL, NULL, NULL, NULL},
    {P_strict_host_parse, NULL, NULL, NULL, NULL},
    {P_line_parse, NULL, P_line_display_help, NULL, NULL},
};
