// The merged levels as real node records: the node types numbered, one
// record per node in the layout of its type, every list chained through
// `alternative`, and the operations table that covers the types used.
#include <stdlib.h>
#include <string.h>

#include "builder.h"
#include "forms.h"

namespace cligrammar {

// Zero-filled blocks released with the grammar.
class Arena {
public:
    ~Arena() {
        for (void *b : blocks_)
            free(b);
    }
    void *take(size_t size) {
        // One byte is asked for when the size is 0, because calloc may return null for 0 and
        // callers take null as a lack of memory. The zero fill matters too: fields that fill()
        // does not set stay null or 0.
        void *p = calloc(1, size != 0 ? size : 1);
        if (p != nullptr)
            blocks_.push_back(p);
        return p;
    }
    // The copy includes the closing zero byte and lasts as long as the arena, so records do not
    // depend on the strings of the nodes.
    const char *text(const std::string &s) {
        char *p = static_cast<char *>(take(s.size() + 1));
        if (p != nullptr)
            memcpy(p, s.c_str(), s.size() + 1);
        return p;
    }

private:
    std::vector<void *> blocks_;
};

// Constructor and destructor are defined after Arena because creating and deleting one needs its
// complete type.
Grammar::Grammar() : arena(new Arena) {}
Grammar::~Grammar() = default;

const TypedAction *Grammar::typed_action(const std::string &function) const {
    for (const TypedAction &t : typed)
        if (t.function == function)
            return &t;
    return nullptr;
}

const Mode *Grammar::mode(const std::string &name) const {
    for (const Mode &m : modes)
        if (m.name == name)
            return &m;
    return nullptr;
}

namespace {

// A client kind has the layout of a string (its record is a bare node).
#define RECORD_SIZE(name, tag, record, checked_as, role) sizeof(record),
// Indexed by Kind, so the macro's list must keep the order of the enum. The entry added at the end
// is the one for K_CLIENT.
const size_t kRecordSizes[K_COUNT] = {
    CLIPARSE_NODE_TYPES(RECORD_SIZE) sizeof(parser_node_t)};
#undef RECORD_SIZE
size_t record_size(Kind layout) { return kRecordSizes[layout]; }

#define BUILTIN_OPS(name, tag, record, checked_as, role) PARSER_NODE_OPS(name),
// In the same order as the sizes above; the last row gives client kinds the operations of a
// string.
const parser_node_ops_t kBuiltinOps[K_COUNT] = {CLIPARSE_NODE_TYPES(BUILTIN_OPS)
                                                    PARSER_NODE_OPS(string)};
#undef BUILTIN_OPS

}  // namespace

const parser_node_ops_t &builtin_ops(Kind kind) { return kBuiltinOps[kind]; }

namespace {

// Rows fixed by the engine; the others are numbered from 2 in kind order.
void number_types(Grammar *g) {
    // Only plain nodes count here. A node with a variant gets its row from number_forms(), so it
    // does not mark its kind as used.
    bool used[K_COUNT] = {};
    for (const Node &n : g->nodes)
        used[n.kind] = used[n.kind] || n.variant == V_NONE;
    // A dynamic subtree brings in the keyword row even when the grammar has no keyword node of its
    // own.
    used[K_KEYWORD] = used[K_KEYWORD] || used[K_DYN_SUBTREE];
    // A row number of 0 means: the kind is not used.
    g->type_of[K_DYNAMIC] = used[K_DYNAMIC] ? PARSER_NODE_DYNAMIC : 0;
    g->type_of[K_DYN_SUBTREE] =
        used[K_DYN_SUBTREE] ? PARSER_NODE_DYN_SUBTREE : 0;
    g->type_of[K_KEYWORD] = used[K_KEYWORD] ? PARSER_NODE_KEYWORD : 0;
    uint32_t next = 2, top = 0;
    // Hands out the next free row and passes over the three fixed numbers, even if their kinds are
    // not used, so a row never changes its meaning.
    auto take = [&]() {
        while (next == PARSER_NODE_DYNAMIC || next == PARSER_NODE_DYN_SUBTREE ||
               next == PARSER_NODE_KEYWORD)
            next++;
        return next++;
    };
    for (int k = 0; k < K_CLIENT; k++) {
        if (!used[k])
            continue;
        if (k != K_DYNAMIC && k != K_DYN_SUBTREE && k != K_KEYWORD)
            g->type_of[k] = take();
        // The fixed rows may lie above the ones handed out in turn, so the highest number is
        // tracked separately from next.
        top = g->type_of[k] > top ? g->type_of[k] : top;
    }
    // Client types follow the built-in ones in the order of their declarations, and a nodetype
    // without nodes gets no row. Bindings are matched by address, so they must not move once nodes
    // point at them.
    for (const Binding &b : g->file.bindings)
        if (b.kind == REF_NODETYPE)
            for (const Node &n : g->nodes)
                if (n.binding == &b) {
                    g->client_type[&b] = take();
                    top = g->client_type[&b] > top ? g->client_type[&b] : top;
                    break;
                }
    // The table reaches up to the highest row in use. With rows 2 and 3 taken and no fixed row
    // above them, the count is 4.
    g->ops_count = top + 1;
}

// The language's own forms take rows after all others, skipping those the
// engine fixes.
void number_forms(Grammar *g) {
    // A variant gets its row at its first node; the test for 0 keeps later nodes from taking
    // another. This must run after number_types(), as it appends at ops_count.
    for (const Node &n : g->nodes)
        if (n.variant != V_NONE && g->form_type[n.variant] == 0) {
            while (g->ops_count == PARSER_NODE_DYNAMIC ||
                   g->ops_count == PARSER_NODE_DYN_SUBTREE ||
                   g->ops_count == PARSER_NODE_KEYWORD)
                g->ops_count++;
            g->form_type[n.variant] = g->ops_count++;
        }
}

}  // namespace

uint32_t type_number(const Grammar &g, const Node &n) {
    // The variant is tested first, because a form has its own row whatever its kind. The numbers
    // must have been given out before: at() throws for a binding without one.
    return n.variant != V_NONE  ? g.form_type[n.variant]
           : n.kind == K_CLIENT ? g.client_type.at(n.binding)
                                : g.type_of[n.kind];
}

// The operations table: built-in rows, client rows from their `like` type
// and the operations named in the nodetype.
static bool make_ops(Grammar *g, const Symbols &symbols, Diagnostics *diag) {
    // Rows that no type uses, such as skipped fixed numbers, keep these null operations.
    g->ops.assign(g->ops_count, parser_node_ops_t{nullptr, nullptr, nullptr,
                                                  nullptr, nullptr});
    for (int k = 0; k < K_CLIENT; k++)
        if (g->type_of[k] != 0)
            g->ops[g->type_of[k]] = kBuiltinOps[k];
    for (int v = V_NONE + 1; v < V_COUNT; v++)
        if (g->form_type[v] != 0) {
            parser_node_ops_t &row = g->ops[g->form_type[v]];
            // A form starts with all the operations of its base kind and then replaces those it
            // defines itself.
            row = kBuiltinOps[kForms[v].kind];
            for (int slot = 0; slot < 5; slot++) {
                // set_operation() writes the slot even when the source has no operation there.
                // Working on a copy keeps the inherited operation from being overwritten with
                // null.
                parser_node_ops_t own = row;
                if (set_operation(form_ops(static_cast<Variant>(v)), slot,
                                  &own))
                    row = own;
            }
        }
    bool ok = true;
    for (const auto &ct : g->client_type) {
        const Binding &b = *ct.first;
        parser_node_ops_t &row = g->ops[ct.second];
        if (b.has_like)
            row = kBuiltinOps[b.like.kind];
        // An empty slot name keeps what the row already has: the operation of the `like` type, or
        // null without one. The loop goes on after an error, so all missing names are reported.
        for (int slot = 0; slot < 5; slot++)
            if (!b.slots[slot].empty() &&
                !symbols.operation(b.slots[slot], slot, &row)) {
                diag->error(b.loc, "no operation named '" +
                                       diag->shown(b.loc, b.slots[slot]) + "'");
                ok = false;
            }
    }
    return ok;
}

// Reports a missing callback once, at its first use.
static bool missing(std::set<std::string> *reported, Diagnostics *diag,
                    const Loc &at, const std::string &what,
                    const std::string &name) {
    // insert() tells whether the name is new, so a callback used by many nodes gives a single
    // finding. The result is false in every case, for the caller to return directly.
    if (reported->insert(name).second)
        diag->error(at,
                    "no " + what + " named '" + diag->shown(at, name) + "'");
    return false;
}

// The fields of the value types: texts, flags, bounds.
static void fill_values(Grammar *g, const Node &n, parser_node_t *r) {
    // The layout, not the kind, picks the cast, because make_records() allocated the record by the
    // size of its layout.
    switch (n.layout) {
    case K_KEYWORD: {
        auto *k = reinterpret_cast<parser_keyword_node_t *>(r);
        k->keyword = g->arena->text(n.text);
        k->hidden = n.hidden;
        k->save_result = n.save;
        k->result_value.u64 = n.value;
        k->ignore_case = !n.exact_case;
        break;
    }
    case K_BOOLEAN: {
        auto *b = reinterpret_cast<parser_boolean_node_t *>(r);
        b->true_text = n.has_texts ? g->arena->text(n.text) : nullptr;
        b->false_text = n.has_texts ? g->arena->text(n.text2) : nullptr;
        break;
    }
    case K_UNSIGNED: {
        auto *u = reinterpret_cast<parser_unsigned_number_node_t *>(r);
        u->min = n.lo;
        u->max = n.hi;
        break;
    }
    case K_SIGNED: {
        auto *s = reinterpret_cast<parser_signed_number_node_t *>(r);
        // Signed bounds share the fields of the unsigned ones. A lower bound of -5, kept there as
        // 18446744073709551611, becomes -5 again through the cast.
        s->min = static_cast<int64_t>(n.lo);
        s->max = static_cast<int64_t>(n.hi);
        break;
    }
    case K_ADDRESS: {
        auto *a = reinterpret_cast<parser_address_node_t *>(r);
        a->min = static_cast<uintptr_t>(n.lo);
        a->max = static_cast<uintptr_t>(n.hi);
        break;
    }
    case K_IPADDRESS:
        reinterpret_cast<parser_ipaddress_node_t *>(r)->allow_names =
            n.allow_names;
        break;
    default:
        break;
    }
}

// The fields that point at other records or at the client's callbacks;
// false (reported once per name) for a callback the symbols lack.
static bool fill_links(Grammar *g, const Node &n, parser_node_t *r,
                       const Symbols &symbols, Diagnostics *diag,
                       std::set<std::string> *reported) {
    switch (n.layout) {
    case K_END_OF_LINE: {
        auto *e = reinterpret_cast<parser_end_of_line_node_t *>(r);
        // Without an action the field stays null from the zero fill, and so does the argument when
        // none was given.
        if (n.action.present && !symbols.action(n.action.function, &e->action))
            return missing(reported, diag, n.action.loc, "action",
                           n.action.function);
        // The number itself is stored in the pointer, so the action must convert it back and not
        // follow it. A string argument is a real pointer, to a copy in the arena.
        if (n.action.arg == ARG_INT)
            e->action_arg = reinterpret_cast<void *>(
                static_cast<intptr_t>(n.action.number));
        else if (n.action.arg == ARG_STRING)
            e->action_arg = const_cast<char *>(g->arena->text(n.action.text));
        break;
    }
    case K_SUBTREE: {
        auto *s = reinterpret_cast<parser_subtree_node_t *>(r);
        // Relies on the records of all subtrees having been allocated before the first node is
        // filled.
        s->subtree = g->subtrees[static_cast<size_t>(n.subtree)].record;
        s->loop_check = n.loop_check;
        break;
    }
    case K_DYNAMIC:
        if (!symbols.dynamic(
                n.binding->function,
                &reinterpret_cast<parser_dynamic_node_t *>(r)->callbacks))
            return missing(reported, diag, n.binding->loc,
                           "dynamic node callbacks", n.binding->function);
        break;
    case K_DYN_SUBTREE: {
        auto *d = reinterpret_cast<parser_dyn_subtree_node_t *>(r);
        d->dyn_id = n.dyn_id;
        if (!symbols.generator(n.binding->function, &d->generate))
            return missing(reported, diag, n.binding->loc, "generator",
                           n.binding->function);
        break;
    }
    default:
        break;
    }
    return true;
}

static bool fill(Grammar *g, const Node &n, const Symbols &symbols,
                 Diagnostics *diag, std::set<std::string> *reported) {
    parser_node_t *r = n.record;
    r->type = type_number(*g, n);
    r->help = g->arena->text(n.help);
    r->level = n.level;
    const Level *next = n.next;
    // A level is reached through its first node; the others hang on that one's `alternative`
    // chain. A missing or empty level gives null.
    r->next = next != nullptr && !next->nodes.empty() ? next->nodes[0]->record
                                                      : nullptr;
    fill_values(g, n, r);
    return fill_links(g, n, r, symbols, diag, reported);
}

bool make_records(Grammar *g, const Symbols &symbols, Diagnostics *diag) {
    number_types(g);
    number_forms(g);
    // An unknown operation does not end the work here, so that missing callbacks are reported in
    // the same run.
    bool ok = make_ops(g, symbols, diag);
    for (Subtree &s : g->subtrees) {
        s.record = static_cast<parser_subtree_t *>(
            g->arena->take(sizeof(parser_subtree_t)));
        if (s.record == nullptr)
            return false;
        s.record->id = s.id;
    }
    // All records are allocated before any is filled, since a node may point at one that comes
    // later in the list or, through a loop, at itself. Running out of memory returns false without
    // a finding.
    for (Node &n : g->nodes) {
        n.record =
            static_cast<parser_node_t *>(g->arena->take(record_size(n.layout)));
        if (n.record == nullptr)
            return false;
        // Leads from a record back to its node. The address is kept, so g->nodes must not grow or
        // be reordered from here on.
        g->node_of[n.record] = &n;
    }
    std::set<std::string> reported;
    for (Node &n : g->nodes)
        if (!fill(g, n, symbols, diag, &reported))
            ok = false;
    for (const Level &l : g->levels)
        for (size_t i = 0; i + 1 < l.nodes.size(); i++)
            l.nodes[i]->record->alternative = l.nodes[i + 1]->record;
    for (Subtree &s : g->subtrees)
        s.record->root =
            s.root->nodes.empty() ? nullptr : s.root->nodes[0]->record;
    for (Mode &m : g->modes) {
        m.tree.root =
            m.root->nodes.empty() ? nullptr : m.root->nodes[0]->record;
        // This points into g->ops, so the table must not be resized after this step.
        m.tree.ops = g->ops.data();
    }
    return ok;
}

bool set_operation(const parser_node_ops_t &from, int slot,
                   parser_node_ops_t *row) {
    // The slot is overwritten even when the source is null, and the result tells whether an
    // operation was there. Slots run from 0 to 4, in the order used by make_ops().
    switch (slot) {
    case 0:
        return (row->parse = from.parse) != nullptr;
    case 1:
        return (row->expand = from.expand) != nullptr;
    case 2:
        return (row->display_help = from.display_help) != nullptr;
    case 3:
        return (row->display_debug = from.display_debug) != nullptr;
    default:
        return (row->cleanup = from.cleanup) != nullptr;
    }
}

bool build_grammar(const std::string &path, const std::string *text,
                   Sources *sources, Diagnostics *diag, Grammar *g) {
    // Errors are compared with the count at the start, so findings already in diag do not make
    // this grammar fail. The records are not made here; that takes a later call of make_records().
    int before = diag->errors();
    if (!read_grammar(path, text, sources, diag, &g->file))
        return false;
    Builder(g, diag).run();
    return diag->errors() == before;
}

}  // namespace cligrammar
