// Typed arguments: a struct per action that has captures, a table of the
// nodes whose values fill it, one shared routine that walks the result
// blocks (nested ones included) and a wrapper that calls the user's
// function with the filled struct.  And the generated header, and the
// check of the grammar's C names against what the output declares.
#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "emit.h"
#include "header_names.h"
#include "stand_ins.h"

namespace cligen {

using cligrammar::library_name;

namespace {

// Works byte by byte through unsigned char, since toupper is undefined for a negative char. Digits
// and underscores stay as they are. The emitters and the name checks both spell macros through
// this function, so a clash is judged on the same spelling that is written out.
std::string upper(const std::string &s) {
    std::string out;
    for (char c : s)
        out += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return out;
}

// Indexed by Field::form, so the order must be that of the F_ enumerators: F_GEN has to be 8 to
// find "GEN". typed_support prints the list as the generated enum and typed_wrappers prints one
// name per capture. A new form needs an entry here, a type in field_decl and a case in P_store.
const char *const kFormNames[] = {"U64", "S64",   "UPTR", "U32",
                                  "MAC", "STR",   "BOOL", "PRESENT",
                                  "GEN", "VALUE", "LINE"};

// The type given here must have the size P_store copies for the same form. The generated code
// writes through a byte offset with memcpy, so no C compiler would notice a mismatch; MAC, for
// one, copies 6 bytes into uint8_t[6]. The semicolon is left to typed_structs.
std::string field_decl(const Field &f) {
    switch (f.form) {
    case F_U64:
    // A generated subtree's field holds one number, the u64 of the subtree's first entry, so it is
    // declared like F_U64.
    case F_GEN:
        return "uint64_t " + f.name;
    case F_S64:
        return "int64_t " + f.name;
    case F_UPTR:
        return "uintptr_t " + f.name;
    case F_U32:
        return "uint32_t " + f.name;
    case F_MAC:
        return "uint8_t " + f.name + "[6]";
    case F_STR:
    case F_LINE:
        return "const char *" + f.name;
    case F_BOOL:
    case F_PRESENT:
        return "bool " + f.name;
    // F_VALUE lands here and gets the whole value union. A form added without its own case would
    // be declared this way too.
    default:
        return "parser_value_t " + f.name;
    }
}

// C text in which P_ stands for the prefix until prefixed() rewrites it. P_matches compares node
// addresses, except for P_GEN, where the entry's node is a dynamic subtree node and only its
// dyn_id ties it to the generator. P_store leaves 0 for a P_GEN whose subtree is missing or empty,
// and sets the has_ flag only when the capture has one. P_fill tries each entry against the full
// capture table, so one entry can fill several fields, and handles an entry before the block
// nested in it.
const char kFill[] =
    "static int P_matches(const parser_result_t *entry, const struct P_capture "
    "*c) {\n"
    "    if (c->form == P_GEN)\n"
    "        return entry->kind == PARSER_VALUE_SUBTREE && entry->node != NULL "
    "&&\n"
    "               entry->node->type == PARSER_NODE_DYN_SUBTREE &&\n"
    "               ((const parser_dyn_subtree_node_t *)(const void "
    "*)entry->node)->dyn_id ==\n"
    "                   c->dyn_id;\n"
    "    return entry->node == c->node;\n"
    "}\n\n"
    "static void P_store(const parser_result_t *entry, const struct P_capture "
    "*c,\n"
    "                    unsigned char *args) {\n"
    "    unsigned char *field = args + c->field;\n"
    "    uint32_t u32 = (uint32_t)entry->value.u64;\n"
    "    bool yes = true, flag = entry->value.u32 != 0;\n"
    "    uint64_t chosen = 0;\n"
    "    switch (c->form) {\n"
    "    case P_U64: memcpy(field, &entry->value.u64, sizeof(uint64_t)); "
    "break;\n"
    "    case P_S64: memcpy(field, &entry->value.s64, sizeof(int64_t)); "
    "break;\n"
    "    case P_UPTR: memcpy(field, &entry->value.address, sizeof(uintptr_t)); "
    "break;\n"
    "    case P_U32: memcpy(field, &u32, sizeof u32); break;\n"
    "    case P_MAC: memcpy(field, entry->value.bytes, 6); break;\n"
    "    case P_STR:\n"
    "    case P_LINE: memcpy(field, &entry->value.string, sizeof(const char "
    "*)); break;\n"
    "    case P_BOOL: memcpy(field, &flag, sizeof flag); break;\n"
    "    case P_PRESENT: memcpy(field, &yes, sizeof yes); break;\n"
    "    case P_GEN:\n"
    "        if (entry->subtree != NULL && entry->subtree->count > 0)\n"
    "            chosen = entry->subtree->entries[0].value.u64;\n"
    "        memcpy(field, &chosen, sizeof chosen);\n"
    "        break;\n"
    "    case P_VALUE: memcpy(field, &entry->value, sizeof entry->value); "
    "break;\n"
    "    }\n"
    "    if (c->flag != P_NO_FLAG)\n"
    "        memcpy(args + c->flag, &yes, sizeof yes);\n"
    "}\n\n"
    "/* Every entry of a block and of the blocks nested in it, in order; a\n"
    " * later value of the same field replaces an earlier one. */\n"
    "static void P_fill(const parser_results_t *results, const struct "
    "P_capture *captures,\n"
    "                   size_t count, unsigned char *args) {\n"
    "    uint32_t i;\n"
    "    size_t c;\n"
    "    for (i = 0; i < results->count && i < PARSER_MAX_RESULTS; i++) {\n"
    "        const parser_result_t *entry = &results->entries[i];\n"
    "        for (c = 0; c < count; c++)\n"
    "            if (P_matches(entry, &captures[c]))\n"
    "                P_store(entry, &captures[c], args);\n"
    "        if (entry->kind == PARSER_VALUE_SUBTREE && entry->subtree != "
    "NULL)\n"
    "            P_fill(entry->subtree, captures, count, args);\n"
    "    }\n"
    "}\n\n";

// A LINE's words joined, for the wrappers of actions that take one.
const char kJoinLine[] =
    "/* A LINE field: its first word, and after it every word to the end of "
    "the\n"
    " * line, moved up in the parse buffer behind it with one blank between "
    "them. */\n"
    "static void P_join_line(parser_config_t *context, const char *first) "
    "{\n"
    "    int32_t i = 0;\n"
    "    char *to = NULL;\n"
    "    while (i < context->word_count && context->words[i] != first)\n"
    "        i++;\n"
    "    if (i == context->word_count)\n"
    "        return;\n"
    "    to = context->words[i] + strlen(context->words[i]);\n"
    "    for (i++; i < context->word_count && context->words[i][0] != '\\r'; "
    "i++) {\n"
    "        size_t n = strlen(context->words[i]);\n"
    "        *to++ = ' ';\n"
    "        memmove(to, context->words[i], n);\n"
    "        to += n;\n"
    "        *to = '\\0';\n"
    "    }\n"
    "}\n\n";

// Decides whether the output needs P_join_line at all; without a LINE field nothing would call
// that static function.
bool takes_line(const TypedAction &t) {
    return std::any_of(t.fields.begin(), t.fields.end(),
                       [](const Field &f) { return f.form == F_LINE; });
}

}  // namespace

// Rewrites each P_ that starts a word, in the text's comments as well as its code. With the prefix
// "net", P_fill becomes net_fill and P_GEN becomes NET_GEN.
std::string prefixed(const std::string &text, const std::string &lower) {
    const std::string up = upper(lower);
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        // A letter or digit before the P means that it ends a longer word, so the P_ in "MAP_SIZE"
        // stays. An underscore before it does not protect it.
        if (text.compare(i, 2, "P_") == 0 &&
            (i == 0 || !isalnum(static_cast<unsigned char>(text[i - 1])))) {
            // The character after P_ picks the spelling: a capital means a macro or an enumerator,
            // anything else a function, type or tag.
            bool constant = i + 2 < text.size() &&
                            isupper(static_cast<unsigned char>(text[i + 2]));
            out += (constant ? up : lower) + "_";
            // Together with the loop's own step this passes both characters of P_. The replacement
            // goes only to the output and is never scanned again, so a prefix that itself contains
            // P_ does no harm.
            i++;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Writes the shared part once per output, ahead of typed_wrappers: first the enum and the capture
// struct, then the routines that use them, then the wrappers' prototypes. A grammar without typed
// actions gets none of it, as the static functions would have no caller.
void Emitter::typed_support(std::ostringstream &o) const {
    if (g_.typed.empty())
        return;
    std::string up = upper(prefix_);
    std::string text =
        "/* Typed arguments: each capture names a node (for a generated "
        "subtree, the\n"
        " * generator's node and so its dyn_id) and the field its value fills. "
        "*/\n"
        "enum P_form {";
    // Gives "enum P_form { P_U64, P_S64, ..." in the order of kFormNames, the comma coming before
    // each name but the first.
    for (size_t i = 0; i < sizeof kFormNames / sizeof kFormNames[0]; i++)
        text += std::string(i ? ", " : " ") + "P_" + kFormNames[i];
    // The value of P_NO_FLAG is the largest size_t, which no offset in a struct can reach, so it
    // cannot be taken for a real flag. Offset 0 could not serve, because a has_ flag may be the
    // first member.
    text +=
        " };\n#define P_NO_FLAG ((size_t)-1)\n\n"
        "struct P_capture {\n"
        "    const parser_node_t *node;\n"
        "    enum P_form form;\n"
        "    size_t field; /* offset of the field in the struct */\n"
        "    size_t flag;  /* offset of its has_ flag, or P_NO_FLAG */\n"
        "    int32_t dyn_id; /* P_GEN: the generator's, which its subtrees "
        "carry */\n"
        "};\n\n";
    text += kFill;
    for (const TypedAction &t : g_.typed)
        if (takes_line(t)) {
            // One copy serves every wrapper, so the search ends at the first action with a LINE
            // field.
            text += kJoinLine;
            break;
        }
    // Only the fixed text goes through prefixed(). The prototypes below are written with prefix_
    // directly, because they contain the user's function names, and one such as P_show would
    // otherwise be renamed.
    o << prefixed(text, prefix_);
    // Declared ahead so that the output can refer to a wrapper before typed_wrappers defines it.
    // The signature is that of a plain action callback.
    for (const TypedAction &t : g_.typed)
        o << "static void " << prefix_ << "_typed_" << t.function
          << "(parser_config_t *context, parser_results_t *results, void "
             "*arg);\n";
    o << "\n";
}

// For an action "show" and the prefix "net" this writes the table net_show_captures and the
// function net_typed_show, which fills a struct show_args and calls show. typed_support must have
// been written before, since both use its types and routines.
void Emitter::typed_wrappers(std::ostringstream &o) const {
    std::string up = upper(prefix_);
    for (const TypedAction &t : g_.typed) {
        std::string s = "struct " + t.function + "_args";
        std::string table = prefix_ + "_" + t.function + "_captures";
        o << "static const struct " << prefix_ << "_capture " << table << "["
          << t.captures.size() << "] = {\n";
        // One row per capture, not per field: c.field is an index into t.fields, and several
        // captures may share a field.
        for (size_t i = 0; i < t.captures.size(); i++) {
            const Capture &c = t.captures[i];
            const Field &f = t.fields[c.field];
            // An optional U32 field "count" of "show" gives the row { node, NET_U32,
            // offsetof(struct show_args, count), offsetof(struct show_args, has_count), 0 } under
            // the prefix "net". The last column is read only for the GEN form, so other rows carry
            // 0.
            o << "    { " << ref(c.node) << ", " << up << "_"
              << kFormNames[f.form] << ", offsetof(" << s << ", " << f.name
              << "), "
              << (f.optional ? "offsetof(" + s + ", has_" + f.name + ")"
                             : up + "_NO_FLAG")
              << ", " << (f.form == F_GEN ? c.node->dyn_id : 0) << " }"
              << (i + 1 < t.captures.size() ? "," : "") << "\n";
        }
        // The struct is cleared before the fill because P_fill touches only fields whose node
        // occurs in the results. A value that was not given thus stays zero with its has_ flag
        // false, and a missing string stays NULL.
        o << "};\n\n"
          << "static void " << prefix_ << "_typed_" << t.function
          << "(parser_config_t *context, parser_results_t *results, void *arg) "
             "{\n"
          << "    " << s << " args;\n"
          << "    memset(&args, 0, sizeof args);\n"
          << "    " << prefix_ << "_fill(results, " << table << ", "
          << t.captures.size() << ", (unsigned char *)&args);\n";
        // Joining comes after the fill, since it needs the pointer to the first word. That pointer
        // stays valid: the later words are moved up behind it, so the words "a" and "b" become "a
        // b" at the same address. A LINE that was not given is still NULL and is skipped.
        for (const Field &f : t.fields)
            if (f.form == F_LINE)
                o << "    if (args." << f.name << " != NULL)\n"
                  << "        " << prefix_ << "_join_line(context, args."
                  << f.name << ");\n";
        // The struct lives on the wrapper's stack, so the user's function may use the pointer only
        // during the call and must copy what it wants to keep.
        o << "    " << t.function << "(context, &args, arg);\n"
          << "}\n\n";
    }
}

// Goes into the header, so that the client's code and the wrappers share one definition. The order
// of members is free to change, because the capture tables find them by offsetof.
void Emitter::typed_structs(std::ostringstream &o) const {
    for (const TypedAction &t : g_.typed) {
        o << "/* The typed arguments of " << t.function
          << "; has_ flags tell which\n"
          << " * optional values were given. */\n"
          << "struct " << t.function << "_args {\n";
        for (const Field &f : t.fields) {
            if (f.optional)
                o << "    bool has_" << f.name << ";\n";
            o << "    " << field_decl(f) << ";\n";
        }
        // The prototype differs from that of a plain action in taking the filled struct, const, in
        // place of the result blocks. That is why callbacks() leaves typed actions out.
        o << "};\n"
          << "void " << t.function << "(parser_config_t *context, const struct "
          << t.function << "_args *args, void *arg);\n\n";
    }
}

// Declarations of every callback the grammar names, so that the client's
// definitions are checked against them (the library's own are skipped).
void Emitter::callbacks(std::ostringstream &o) const {
    // One set for all kinds of callback, so a function used by many nodes or bindings is declared
    // once.
    std::set<std::string> done;
    auto fresh = [&](const std::string &name) {
        // Asking has a side effect: a true answer also marks the name as declared. Callers
        // therefore put fresh() last in their conditions, after the tests that might still reject
        // the name.
        return !library_name(name) && done.insert(name).second;
    };
    for (const Node &n : g_.nodes)
        if (n.kind == K_END_OF_LINE && n.action.present &&
            g_.typed_action(n.action.function) == nullptr &&
            fresh(n.action.function))
            o << "void " << n.action.function
              << "(parser_config_t *context, parser_results_t *results, void "
                 "*arg);\n";
    // In the order of Binding::slots: parse, expand, help, debug, cleanup. kSlotKind in
    // check_names follows the same order, and the two must change together.
    static const char *const kSlotType[5] = {
        "parser_parse_fn", "parser_expand_fn", "parser_display_help_fn",
        "parser_display_debug_fn", "parser_cleanup_fn"};
    for (const Binding &b : g_.file.bindings) {
        // A dynamic node's binding names an object holding its callbacks, not a function, hence
        // the extern const.
        if (b.kind == REF_DYNAMIC && fresh(b.function))
            o << "extern const parser_dynamic_ops_t " << b.function << ";\n";
        if (b.kind == REF_GENERATOR && fresh(b.function))
            o << "int " << b.function
              << "(const parser_node_t *node, parser_config_t *context, "
                 "parser_node_t **header);\n";
        // A node type may leave operations unset; an empty slot has no name to declare.
        if (b.kind == REF_NODETYPE)
            for (int s = 0; s < 5; s++)
                if (!b.slots[s].empty() && fresh(b.slots[s]))
                    o << kSlotType[s] << " " << b.slots[s] << ";\n";
    }
}

namespace {

// Names the output uses that are not its own: those of the headers it
// includes (cliparse.h's but its parser_ family, which the stand-ins judge;
// <stddef.h>, <stdint.h>, <string.h>, with the C library's usual
// extensions) and, in the wrapper of a typed action, its parameters and
// its local `args`, which would hide the function it calls.  Between
// blanks, for one search.
bool output_uses(const std::string &name, bool typed) {
    // Each name needs a blank on both sides, also where two string literals meet; without it the
    // two names would run together and neither would be found.
    static const char kHeaders[] =
        " NULL offsetof size_t ptrdiff_t max_align_t int8_t int16_t int32_t "
        "int64_t uint8_t uint16_t uint32_t uint64_t intptr_t uintptr_t "
        "intmax_t uintmax_t INT64_C UINT64_C UINTPTR_MAX memchr memcmp "
        "memcpy memmove memset memccpy memmem mempcpy strcat strchr strcmp "
        "strcoll strcpy strcspn strdup strerror strerror_r strlen strncat "
        "strncmp strncpy strndup strnlen strpbrk strrchr strsep strsignal "
        "strspn strstr strtok strtok_r strxfrm stpcpy stpncpy strcasecmp "
        "strncasecmp index rindex bcmp bcopy bzero ffs explicit_bzero ";
    // Looked at only for typed actions. A user function called "args" would be hidden by the
    // wrapper's local variable, and the call to it would not compile.
    static const char kWrapper[] = " context results arg args ";
    // The added blanks make the search match whole words: " memcpy " is found, while " cpy " is
    // not, although memcpy ends in it.
    std::string word = " " + name + " ";
    return strstr(kHeaders, word.c_str()) != nullptr ||
           strstr(CLIPARSE_HEADER_NAMES, word.c_str()) != nullptr ||
           (typed && strstr(kWrapper, word.c_str()) != nullptr);
}

// The grammar's C names as check_names meets them: what each one names
// first, and the names already reported.
class NameCheck {
public:
    // The underscore belongs to what is compared, so with the prefix "net" the name net_show
    // clashes and network does not. The Diagnostics object is borrowed and must outlive the
    // checker.
    NameCheck(const std::string &prefix, Diagnostics *diag)
        : lower_(prefix + "_"), up_(upper(prefix) + "_"), diag_(diag) {}
    // Meaningful only once the last name has been passed in, since it tells whether anything has
    // been reported so far.
    [[nodiscard]] bool clean() const { return reported_.empty(); }

    // A callback: one C declaration, so one kind of callback a name.
    void callback(const std::string &name, const char *kind, const Loc &at,
                  bool typed = false) {
        // A name refused here or by the next test is not entered in kinds_, so it gets no second
        // message about its kind.
        if (begins_like_output(name, true, at))
            return;
        if (output_uses(name, typed)) {
            report(name, at,
                   "'" + name +
                       "' names something the generated C uses already: "
                       "rename it");
            return;
        }
        // emplace keeps the first use, so a later clash is reported at its own place and points
        // back to the first one. Repeating a name with the same kind is fine: many nodes may share
        // an action. The kind's text is compared, but only its pointer is stored, so callers must
        // pass strings that last, such as literals.
        auto seen = kinds_.emplace(name, std::make_pair(kind, at));
        if (strcmp(seen.first->second.first, kind) != 0)
            report(name, at,
                   "'" + name + "' names " + kind + " here and " +
                       seen.first->second.first + " at " +
                       Diagnostics::where(seen.first->second.second));
    }
    // A typed-argument field: only the output's macros can clash with it.
    void field(const std::string &name, const Loc &at) {
        // The result can be dropped because report() has already recorded the clash. A field may
        // begin with the lower-case prefix, as struct members have a name space of their own, but
        // a macro would be expanded inside the struct too.
        begins_like_output(name, false, at);
    }

private:
    // The output's own names begin with prefix_ (functions, records, struct
    // tags) or PREFIX_ (macros, enumerators).
    bool begins_like_output(const std::string &name, bool callback,
                            const Loc &at) {
        // A name shorter than the prefix compares unequal, so no length test is needed.
        bool clash = name.compare(0, up_.size(), up_) == 0 ||
                     (callback && name.compare(0, lower_.size(), lower_) == 0);
        if (clash)
            report(name, at,
                   "'" + name + "' begins like the names the output defines (" +
                       lower_ + ", " + up_ +
                       "): rename it or choose another --prefix");
        return clash;
    }
    void report(const std::string &name, const Loc &at,
                const std::string &message) {
        // One error per name, however many places use it.
        if (reported_.insert(name).second)
            diag_->error(at, message);
    }

    std::string lower_, up_;
    Diagnostics *diag_;
    std::map<std::string, std::pair<const char *, Loc>> kinds_;
    std::set<std::string> reported_;
};

// Each mode's index is the macro PREFIX_MODE_NAME: two modes may not give
// one, nor a mode the number of modes, PREFIX_MODE_COUNT.
bool check_mode_names(const Grammar &g, const std::string &prefix,
                      Diagnostics *diag) {
    // COUNT is entered beforehand with no mode behind it; the null pointer later selects the
    // message about the number of modes.
    std::map<std::string, const Mode *> seen{{"COUNT", nullptr}};
    bool ok = true;
    for (const Mode &m : g.modes) {
        // The key is the upper-case name, so modes "exec" and "Exec" collide: both would define
        // PREFIX_MODE_EXEC. The first mode stays in the map, and each later one is reported
        // against it.
        auto first = seen.emplace(upper(m.name), &m);
        if (first.second)
            continue;
        std::string macro = upper(prefix) + "_MODE_" + upper(m.name);
        diag->error(
            m.loc,
            "mode '" + m.name + "' gives the index " + macro +
                (first.first->second == nullptr
                     ? ", the number of modes: rename it"
                     : ", as mode '" + first.first->second->name + "' at " +
                           Diagnostics::where(first.first->second->loc) +
                           " does: rename one"));
        ok = false;
    }
    return ok;
}

}  // namespace

// Collects every clash it can before it answers, so that one run shows them all. The names are
// checked against the prefix in use, so another prefix can change the outcome.
bool check_names(const Grammar &g, const std::string &prefix,
                 Diagnostics *diag) {
    // These texts also serve as the identity of a kind in NameCheck::callback, so each must differ
    // from the others and from the three literals passed below.
    static const char *const kSlotKind[5] = {
        "a parse operation", "an expand operation", "a help operation",
        "a debug operation", "a cleanup operation"};
    NameCheck names(prefix, diag);
    for (const Node &n : g.nodes)
        if (n.kind == K_END_OF_LINE && n.action.present)
            names.callback(n.action.function, "an action", n.action.loc,
                           g.typed_action(n.action.function) != nullptr);
    for (const Binding &b : g.file.bindings) {
        if (b.kind == REF_DYNAMIC)
            names.callback(b.function, "a dynamic node's callbacks", b.loc);
        if (b.kind == REF_GENERATOR)
            names.callback(b.function, "a generator", b.loc);
        for (int s = 0; s < 5; s++)
            if (!b.slots[s].empty())
                names.callback(b.slots[s], kSlotKind[s], b.loc);
    }
    for (const TypedAction &t : g.typed)
        for (const Field &f : t.fields)
            names.field(f.name, f.loc);
    // The mode check stands first because && would skip it after an unclean name, and its errors
    // would be lost; clean() only reads a result and may be skipped.
    return check_mode_names(g, prefix, diag) && names.clean();
}

// The guard comes ready-made from the caller: for net.h it is NET_H_INCLUDED. The parts are
// written in the order C needs, with the cliparse types included before the declarations that use
// them.
std::string Emitter::header(const std::string &guard) {
    std::ostringstream o;
    o << generated_from(source_) << "#ifndef " << guard << "\n#define " << guard
      << "\n\n"
      << "#include <stdbool.h>\n#include <stdint.h>\n\n#include "
         "<cliparse.h>\n\n"
      << "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n"
      << "/* One tree per mode, sharing one operations table. */\n";
    for (const Mode &m : g_.modes)
        o << "extern const parser_tree_t " << prefix_ << "_" << m.name
          << "_tree;\n";
    // The two counts are written as plain numbers. For modes exec and config, in that order, the
    // macros below give EXEC 0 and CONFIG 1, with MODE_COUNT 2.
    o << "\nstruct " << prefix_ << "_mode {\n    const char *name;\n"
      << "    const char *prompt; /* NULL when the mode names none */\n"
      << "    const parser_tree_t *tree;\n"
      << "    int end; /* the index of the mode end and Control-Z return to\n"
      << "              * (parser_mode_t.end); -1: the base mode */\n};\n"
      << "/* Rows of the operations table (for parser_check_tree). */\n"
      << "#define " << upper(prefix_) << "_OPS_COUNT " << g_.ops_count << "\n"
      << "#define " << upper(prefix_) << "_MODE_COUNT " << g_.modes.size()
      << "\n";
    // Each mode's index in the table, for the client's own mode records.
    for (size_t i = 0; i < g_.modes.size(); i++)
        o << "#define " << upper(prefix_) << "_MODE_" << upper(g_.modes[i].name)
          << " " << i << "\n";
    // Uses the _MODE_COUNT macro as the array's bound, so this line must follow its definition.
    o << "extern const struct " << prefix_ << "_mode " << prefix_ << "_modes["
      << upper(prefix_) << "_MODE_COUNT];\n\n"
      << "/* The callbacks the grammar names. */\n";
    // callbacks() and typed_structs() share the actions between them: the first declares the plain
    // ones, the second the typed ones with their structs. Both stand inside the extern "C" block,
    // so a client written in C++ defines them with C linkage.
    callbacks(o);
    o << "\n";
    typed_structs(o);
    o << "#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
    return o.str();
}

}  // namespace cligen
