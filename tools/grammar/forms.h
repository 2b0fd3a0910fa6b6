// The language's own forms of the library's node types: MAC<dotted>,
// MASK<contiguous>, HOST<strict> and LINE (a string node repeated to the
// end of the line).  The device library's node types keep
// their behaviour and their bytes; each form is a node type of the grammar
// tools instead, with an operations row of its own whose named slots are
// functions of forms.c (the others the library's row of the type).  The
// loader compiles forms.c (forms_rows.c); cliparse-gen writes its sections
// into the generated C.
#ifndef CLIPARSE_TOOLS_GRAMMAR_FORMS_H
#define CLIPARSE_TOOLS_GRAMMAR_FORMS_H

#include <string>

#include "ast.h"
#include "cliparse.h"

namespace cligrammar {

struct FormInfo {
    const char *type;  // the value type it is a form of: "MAC"
    const char *word;  // the parameter that chooses it: "dotted"
    Kind kind;         // the library's node type it is a form of
    const char *name;  // forms.c's section and function stem: "dotted_mac"
};

extern const FormInfo kForms[V_COUNT];
// The names of the five slots, as forms.c's functions end.
extern const char *const kSlotNames[5];

// A form's own operations in their slots (null: the library's of its type).
const parser_node_ops_t &form_ops(Variant v);
// The form of a value type (its reserved word) that a parameter names,
// or V_NONE.
Variant form_named(const std::string &type, const std::string &word);

}  // namespace cligrammar

#endif
