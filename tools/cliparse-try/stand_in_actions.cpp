// The grammar loaded with printing stand-ins (try.h).
#include <inttypes.h>
#include <stdio.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "sources.h"
#include "stand_ins.h"
#include "try.h"

namespace clitry {

using cligrammar::Binding;
using cligrammar::Capture;
using cligrammar::Diagnostics;
using cligrammar::F_BOOL;
using cligrammar::F_GEN;
using cligrammar::F_MAC;
using cligrammar::F_PRESENT;
using cligrammar::F_S64;
using cligrammar::F_STR;
using cligrammar::F_U32;
using cligrammar::F_U64;
using cligrammar::F_UPTR;
using cligrammar::FileSources;
using cligrammar::Grammar;
using cligrammar::K_END_OF_LINE;
using cligrammar::Loc;
using cligrammar::Node;
using cligrammar::REF_NODETYPE;
using cligrammar::SEV_ERROR;
using cligrammar::Severity;
using cligrammar::StandInSymbols;
using cligrammar::TypedAction;

namespace {

// The grammar whose generators the stand-in answers (one per process).
const Loaded *generating = nullptr;

// A generator's stand-in: the words given for it, or none (then the node
// matches no word, as the compiler's stand-in does).
int generate_words(const parser_node_t *node, parser_config_t *context,
                   parser_node_t **header) {
    // The lookup goes from the node to the name of its binding, so this one callback serves each
    // generator in the grammar and still finds the words of the right one.
    const std::vector<std::string> *words =
        generating != nullptr ? generating->words(node) : nullptr;
    if (words == nullptr || words->empty())
        return 1;
    std::vector<parser_dyn_entry_t> entries(words->size());
    for (size_t i = 0; i < words->size(); i++) {
        parser_dyn_entry_t &e = entries[i];
        // Loaded::set_words refuses a word of PARSER_DYN_KEYWORD_SIZE bytes or more, which leaves
        // room for the terminating null.
        snprintf(e.keyword, sizeof e.keyword, "%s", (*words)[i].c_str());
        snprintf(e.help, sizeof e.help, "%s", "A word given with @words");
        // Values count from 1, so with the words red and green a typed green is captured as 2, and
        // the 0 that value_text gives for an empty subtree stands for no word.
        e.result_value.u64 = i + 1;
        e.save_result = 1;
    }
    *header = parser_construct_dyn_subtree(
        node, context, static_cast<uint32_t>(entries.size()), entries.data());
    return *header != nullptr ? 0 : 1;
}

void print_command(parser_config_t *context, parser_results_t *results,
                   void *arg) {
    // The cast holds because Loaded::load puts a Command into action_arg of the records whose
    // nodes name an action.
    const auto *command = static_cast<const Command *>(arg);
    parser_printf("%s\n", describe(*command, results).c_str());
    // The library action runs after the command is printed and gets the argument saved from the
    // record, not the Command that took its place there.
    if (command->library != nullptr)
        command->library(context, results, command->arg);
}

// The library's actions a grammar may name that the stand-in runs after
// printing: the trace level and leaving modes.  parser_session_enter_action
// is only printed: its argument is a mode record no grammar can name.
parser_action_t library_action(const std::string &name) {
    static const struct {
        const char *name;
        parser_action_t action;
    } kRun[] = {{"parser_debug", parser_debug},
                {"parser_session_exit_action", parser_session_exit_action},
                {"parser_session_end_action", parser_session_end_action}};
    for (const auto &r : kRun)
        if (name == r.name)
            return r.action;
    // Null means the command is printed and nothing else runs.
    return nullptr;
}

// The compiler's stand-ins, but an operation named by a client type with
// `like` keeps that type's operation, already in the row.
class TrySymbols : public StandInSymbols {
public:
    explicit TrySymbols(const Grammar &g) : g_(g) {}
    bool action(const std::string &name, parser_action_t *out) const override {
        // The base class decides only whether the name is known; the callback it chose is replaced
        // in either case, so that accepted commands reach print_command.
        bool known = StandInSymbols::action(name, out);
        *out = print_command;
        return known;
    }
    bool generator(const std::string &name,
                   parser_generate_t *out) const override {
        *out = generate_words;
        // The base class is not asked here: a name is accepted unless it is one of the library's
        // own, and the callback is set whatever the result.
        return !cligrammar::library_name(name);
    }
    bool operation(const std::string &name, int slot,
                   parser_node_ops_t *row) const override {
        // The name must stand in the same slot of a binding that has a like type. A client name
        // then returns true with the row untouched, which is what keeps the inherited operation; a
        // library name still goes to the base class.
        for (const Binding &b : g_.file.bindings)
            if (b.kind == REF_NODETYPE && b.has_like && b.slots[slot] == name)
                return !cligrammar::library_name(name) ||
                       StandInSymbols::operation(name, slot, row);
        return StandInSymbols::operation(name, slot, row);
    }

private:
    // A reference, not a copy: the grammar must outlive this object, which load creates just for
    // its call of make_records.
    const Grammar &g_;
};

std::string decimal(uint64_t value) { return std::to_string(value); }
std::string decimal_signed(uint64_t value) {
    // The same 64 bits read as two's complement, so 0xffffffffffffffff prints as -1.
    return std::to_string(static_cast<int64_t>(value));
}

std::string dotted(uint64_t v) {
    char text[20];
    snprintf(text, sizeof text, "%u.%u.%u.%u",
             static_cast<unsigned>((v >> 24) & 255),
             static_cast<unsigned>((v >> 16) & 255),
             static_cast<unsigned>((v >> 8) & 255),
             static_cast<unsigned>(v & 255));
    return text;
}

// A value word's entry as the field's form reads it.
std::string value_text(cligrammar::Form form, const parser_result_t &entry) {
    const parser_value_t &v = entry.value;
    // The field's form picks which member of the value is read; entry.kind is consulted only in
    // the default case, where the form does not settle it.
    switch (form) {
    case F_U64:
        return decimal(v.u64);
    case F_S64:
        return decimal_signed(v.u64);
    case F_UPTR: {
        char text[24];
        snprintf(text, sizeof text, "0x%" PRIxPTR, v.address);
        return text;
    }
    case F_U32:
        return dotted(v.u64);
    case F_MAC: {
        // Six pairs of digits, five colons and the null fill the 18 bytes exactly.
        char text[18];
        snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", v.bytes[0],
                 v.bytes[1], v.bytes[2], v.bytes[3], v.bytes[4], v.bytes[5]);
        return text;
    }
    case F_STR:
        return quoted(v.string != nullptr ? v.string : "");
    case F_BOOL:
        return v.u32 != 0 ? "true" : "false";
    case F_PRESENT:
        return "true";
    case F_GEN:
        // The chosen word's value lies in the first entry of the nested block, not in this entry's
        // own value.
        return decimal(entry.subtree != nullptr && entry.subtree->count > 0
                           ? entry.subtree->entries[0].value.u64
                           : 0);
    default:  // a dynamic node's or a client type's own value
        if (entry.kind == PARSER_VALUE_STRING)
            return quoted(v.string != nullptr ? v.string : "");
        if (entry.kind == PARSER_VALUE_SIGNED)
            return decimal_signed(v.u64);
        return decimal(v.u64);
    }
}

bool matches(const parser_result_t &entry, const Capture &c,
             cligrammar::Form form) {
    // A generated entry is recognised by its dyn_id, and the node's type is tested first because
    // the cast is valid only for a dynamic subtree node. Other captures match when the entry
    // points at the very record built for the captured node.
    if (form == F_GEN)
        return entry.kind == PARSER_VALUE_SUBTREE && entry.node != nullptr &&
               entry.node->type == PARSER_NODE_DYN_SUBTREE &&
               reinterpret_cast<const parser_dyn_subtree_node_t *>(entry.node)
                       ->dyn_id == c.node->dyn_id;
    return entry.node == c.node->record;
}

// Every entry of a block and of the blocks nested in it, in order, as the
// compiler's wrapper fills a struct: a later value replaces an earlier one.
void fill(const TypedAction &t, const parser_results_t *results,
          std::vector<std::optional<std::string>> *values) {
    // The second bound keeps the index inside the array even if count goes past
    // PARSER_MAX_RESULTS.
    for (uint32_t i = 0; i < results->count && i < PARSER_MAX_RESULTS; i++) {
        const parser_result_t &entry = results->entries[i];
        for (const Capture &c : t.captures) {
            cligrammar::Form form = t.fields[c.field].form;
            if (matches(entry, c, form))
                (*values)[c.field] = value_text(form, entry);
        }
        // The nested block is read after its own entry and before the next one, so the order in
        // which values replace each other is the depth-first order of the results.
        if (entry.kind == PARSER_VALUE_SUBTREE && entry.subtree != nullptr)
            fill(t, entry.subtree, values);
    }
}

}  // namespace

std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        // Without the cast, a byte above 127 would be negative where char is signed and would be
        // escaped as a control byte. As it is, such bytes pass through unchanged, while a tab
        // becomes \x09.
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 32 || u == 127) {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string describe(const Command &command, const parser_results_t *results) {
    const cligrammar::Action &a = command.end->action;
    std::string out = a.function;
    if (a.arg == cligrammar::ARG_INT)
        out += "(" + decimal_signed(static_cast<uint64_t>(a.number)) + ")";
    else if (a.arg == cligrammar::ARG_STRING)
        out += "(" + quoted(a.text) + ")";
    if (command.typed == nullptr || results == nullptr)
        return out;
    // An empty optional marks a field that no entry filled, which is left out of the text; a
    // captured empty string is still printed, as name="".
    std::vector<std::optional<std::string>> values(
        command.typed->fields.size());
    fill(*command.typed, results, &values);
    // Fields come out in the order the typed action lists them, not the order typed. A function f
    // with the integer argument 5 and a field port holding 80 gives f(5) port=80.
    for (size_t f = 0; f < values.size(); f++)
        if (values[f])
            out += " " + command.typed->fields[f].name + "=" + *values[f];
    return out;
}

bool Loaded::load(const std::string &path) {
    g_ = std::make_unique<Grammar>();
    // The folder of the grammar file: a.cli gives ".", /a.cli gives "/" and x/y/a.cli gives x/y.
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    FileSources sources(FileSources::CONFINED, folder);
    Diagnostics diag([](Severity s, const Loc &at, const std::string &message) {
        fprintf(stderr, "%s: %s: %s\n", Diagnostics::where(at).c_str(),
                s == SEV_ERROR ? "error" : "warning", message.c_str());
    });
    // The order matters: records are made only from a grammar that was built, and TrySymbols reads
    // the bindings that building left in it.
    if (!build_grammar(path, nullptr, &sources, &diag, g_.get()) ||
        !make_records(g_.get(), TrySymbols(*g_), &diag))
        return false;
    // Its findings are judged through the error count, so warnings alone do not stop the load.
    check_grammar(*g_, &diag);
    if (diag.errors() > 0)
        return false;
    // Each action's record gets the printer's own argument.
    for (const Node &n : g_->nodes) {
        if (n.kind != K_END_OF_LINE || n.record == nullptr || !n.action.present)
            continue;
        auto *e = reinterpret_cast<parser_end_of_line_node_t *>(n.record);
        // The record's own argument is saved here before the next statement overwrites it.
        commands_.push_back(Command{&n, g_->typed_action(n.action.function),
                                    library_action(n.action.function),
                                    e->action_arg});
        // The record keeps this address, so commands_ has to be a deque: push_back on a vector
        // could move the earlier elements and leave their records pointing at freed memory.
        e->action_arg = &commands_.back();
    }
    // One prompt per mode in the same order, since modes() pairs them by index. A mode exec
    // without a prompt gets "exec> ".
    for (const cligrammar::Mode &m : g_->modes)
        prompts_.push_back(m.has_prompt ? m.prompt : m.name + "> ");
    // A plain pointer, set only once the load has succeeded; this object must stay alive and in
    // place while generate_words can be called.
    generating = this;
    return true;
}

bool Loaded::set_words(const std::string &name,
                       const std::vector<std::string> &words,
                       std::string *why) {
    bool known = false;
    for (const Binding &b : g_->file.bindings)
        known =
            known || (b.kind == cligrammar::REF_GENERATOR && b.name == name);
    if (!known) {
        *why = "no generator " + quoted(name) + " in the grammar";
        return false;
    }
    // The checks all come before words_ is touched, so a refused list leaves the earlier one in
    // force.
    if (words.size() > kMaxWords) {
        *why = "more than " + std::to_string(kMaxWords) + " words";
        return false;
    }
    for (const std::string &w : words)
        if (w.empty() || w.size() >= PARSER_DYN_KEYWORD_SIZE ||
            w.find_first_of(" \"'\\") != std::string::npos) {
            *why = "a word of at most " +
                   std::to_string(PARSER_DYN_KEYWORD_SIZE - 1) +
                   " bytes, with no quote or backslash: " + quoted(w);
            return false;
        }
    // The new list replaces the old one; an empty list makes the generator match nothing again.
    words_[name] = words;
    return true;
}

const std::vector<std::string> *Loaded::words(const parser_node_t *node) const {
    auto n = g_->node_of.find(node);
    if (n == g_->node_of.end() || n->second->binding == nullptr)
        return nullptr;
    auto w = words_.find(n->second->binding->name);
    // The pointer leads into the map, so it serves for immediate use: a later set_words for the
    // same name changes the list behind it.
    return w != words_.end() ? &w->second : nullptr;
}

std::vector<parser_mode_t> Loaded::modes(const char *prompt) const {
    std::vector<parser_mode_t> out;
    for (size_t i = 0; i < g_->modes.size(); i++) {
        const cligrammar::Mode &m = g_->modes[i];
        // The mode holds bare pointers to the name, prompt and tree, so this Loaded, and the
        // prompt passed in, must outlive the returned modes.
        out.push_back(parser_mode_t{
            m.name.c_str(), prompt != nullptr ? prompt : prompts_[i].c_str(),
            &m.tree, nullptr, nullptr, nullptr});
    }
    // Each mode's `end MODE`, once the records stay where they are.
    for (size_t i = 0; i < out.size(); i++)
        if (g_->modes[i].end >= 0)
            out[i].end = &out[static_cast<size_t>(g_->modes[i].end)];
    // The end pointers lead into this vector's own storage. Moving the vector keeps them valid,
    // but a copy would still point into the original, and growing it could leave them dangling.
    return out;
}

}  // namespace clitry
