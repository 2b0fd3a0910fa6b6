// The operations of the language's own forms (forms.c), compiled for the
// loader, and the table that names them.
#include "forms.h"

#include <string.h>

// C operations, one source for the loader and the generated C.
#include "forms.c"

namespace cligrammar {

const char *const kSlotNames[5] = {"parse", "expand", "display_help",
                                   "display_debug", "cleanup"};

const FormInfo kForms[V_COUNT] = {
    {"", "", K_KEYWORD, "", {nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"MAC",
     "dotted",
     K_ETHADDRESS,
     "dotted_mac",
     {P_dotted_mac_parse, nullptr, P_dotted_mac_display_help, nullptr,
      nullptr}},
    {"MASK",
     "contiguous",
     K_IPMASK,
     "contiguous_mask",
     {P_contiguous_mask_parse, nullptr, nullptr, nullptr, nullptr}},
    {"HOST",
     "strict",
     K_IPADDRESS,
     "strict_host",
     {P_strict_host_parse, nullptr, nullptr, nullptr, nullptr}},
};

Variant form_named(const std::string &type, const std::string &word) {
    for (int v = V_NONE + 1; v < V_COUNT; v++)
        if (type == kForms[v].type && word == kForms[v].word)
            return static_cast<Variant>(v);
    return V_NONE;
}

}  // namespace cligrammar
