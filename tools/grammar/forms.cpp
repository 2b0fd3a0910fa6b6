// The table of the language's own forms; their operations are forms.c's,
// compiled as C (forms_rows.c).
#include "forms.h"

// Ties each Variant to its spelling, base kind and operations row by index alone, so kForms, the
// rows in forms_rows.c and the Variant values must keep one order.
extern "C" const parser_node_ops_t cligrammar_form_ops[cligrammar::V_COUNT];

namespace cligrammar {

const char *const kSlotNames[5] = {"parse", "expand", "display_help",
                                   "display_debug", "cleanup"};

const FormInfo kForms[V_COUNT] = {
    {"", "", K_KEYWORD, ""},
    {"MAC", "dotted", K_ETHADDRESS, "dotted_mac"},
    {"MASK", "contiguous", K_IPMASK, "contiguous_mask"},
    {"HOST", "strict", K_IPADDRESS, "strict_host"},
    {"LINE", "", K_STRING, "line"},
};

const parser_node_ops_t &form_ops(Variant v) { return cligrammar_form_ops[v]; }

Variant form_named(const std::string &type, const std::string &word) {
    // LINE has an empty parameter, so the last test keeps it from matching here: "MAC" with
    // "dotted" gives index 1, while "LINE" with an empty word gives V_NONE.
    for (int v = V_NONE + 1; v < V_COUNT; v++)
        if (type == kForms[v].type && word == kForms[v].word && !word.empty())
            return static_cast<Variant>(v);
    return V_NONE;
}

}  // namespace cligrammar
