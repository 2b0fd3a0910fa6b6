// One written word as a node of a level: found (and its attributes merged)
// or made; its capture recorded for the command's typed arguments.  Then
// the checks and numbering that need the whole grammar.
#include <algorithm>

#include "builder.h"

namespace cligrammar {

namespace {

bool same_key(const Node &a, const Node &b) {
    return a.kind == b.kind && a.layout == b.layout && a.text == b.text &&
           a.text2 == b.text2 && a.has_texts == b.has_texts && a.lo == b.lo &&
           a.hi == b.hi && a.allow_names == b.allow_names &&
           a.variant == b.variant && a.subtree == b.subtree &&
           a.loop_check == b.loop_check && a.binding == b.binding &&
           (a.kind != K_DYN_SUBTREE || !b.explicit_id || a.dyn_id == b.dyn_id);
}

Form form_of(Kind kind) {
    switch (kind) {
    case K_KEYWORD:
    case K_SUBTREE:
        return F_PRESENT;
    case K_STRING:
        return F_STR;
    case K_BOOLEAN:
        return F_BOOL;
    case K_UNSIGNED:
        return F_U64;
    case K_SIGNED:
        return F_S64;
    case K_ADDRESS:
        return F_UPTR;
    case K_IPADDRESS:
    case K_IPMASK:
        return F_U32;
    case K_ETHADDRESS:
        return F_MAC;
    case K_DYN_SUBTREE:
        return F_GEN;
    default:
        return F_VALUE;
    }
}

std::string quoted(const Diagnostics &diag, const Loc &at,
                   const std::string &text) {
    return "\"" + diag.shown(at, text) + "\"";
}

}  // namespace

const char *kind_name(Kind kind) {
#define KIND_NAME(name, tag, record, checked_as, role) #name,
    static const char *const names[K_COUNT] = {
        CLIPARSE_NODE_TYPES(KIND_NAME) "client"};
#undef KIND_NAME
    return names[kind];
}

// The parameters of a value word (texts, bounds, host names).
static void parameters(const Atom &atom, Node *key) {
    key->text = atom.text;
    key->text2 = atom.text2;
    key->has_texts = atom.has_texts;
    key->lo = atom.lo;
    key->hi = atom.hi;
    key->allow_names = atom.allow_names;
    key->variant = atom.variant;
}

// Settles what a word stands for: its kind, the layout of its record and
// its parameters; false (with an error) for an unknown name.
bool Builder::resolve(const Atom &atom, Node *key) {
    key->kind = key->layout = atom.kind;
    parameters(atom, key);
    if (!atom.is_ref)
        return true;
    auto sub = subtree_index_.find(atom.text);
    if (sub != subtree_index_.end()) {
        key->kind = key->layout = K_SUBTREE;
        key->subtree = sub->second;
        key->loop_check = atom.once;
        return true;
    }
    auto b = bindings_.find(atom.text);
    if (b == bindings_.end()) {
        diag_->error(atom.loc, "unknown name '$" +
                                   diag_->shown(atom.loc, atom.text) +
                                   "' (no subtree, dynamic, "
                                   "generator or nodetype of that name)");
        return false;
    }
    key->binding = b->second;
    key->text.clear();
    if (b->second->kind == REF_DYNAMIC) {
        key->kind = key->layout = K_DYNAMIC;
    } else if (b->second->kind == REF_GENERATOR) {
        key->kind = key->layout = K_DYN_SUBTREE;
        key->explicit_id = atom.id >= 0;
        key->dyn_id = atom.id;
    } else {
        const Atom &like = b->second->like;
        key->kind = K_CLIENT;
        key->layout = b->second->has_like ? like.kind : K_STRING;
        parameters(like, key);
    }
    return true;
}

// The first node of the level with the key.  Keywords are looked up by
// their text (a mode's root may hold thousands of them); the other nodes,
// few at any one level, one by one.
Node *Builder::find(Level *level, const Node &key) {
    if (key.kind == K_KEYWORD) {
        auto it = keywords_.find({level, key.text});
        if (it != keywords_.end())
            for (Node *n : it->second)
                if (same_key(*n, key))
                    return n;
        return nullptr;
    }
    for (Node *n : level->nodes)
        if (same_key(*n, key))
            return n;
    return nullptr;
}

Node *Builder::place(Level *level, const Atom &atom, Context &cx) {
    Node key;
    if (!resolve(atom, &key))
        return nullptr;
    bool keyword = key.kind == K_KEYWORD;
    if (!keyword && (atom.hidden || atom.exact_case || atom.save)) {
        diag_->error(atom.loc,
                     "%hidden, %case, %save and %value belong to keywords");
        return nullptr;
    }
    if (atom.once && key.kind != K_SUBTREE) {
        diag_->error(atom.loc, "%once belongs to a reference to a subtree");
        return nullptr;
    }
    if (atom.id >= 0 && key.kind != K_DYN_SUBTREE) {
        diag_->error(atom.loc, "%id belongs to a reference to a generator");
        return nullptr;
    }
    Node *n = find(level, key);
    if (n == nullptr) {
        if (!room(atom.loc))
            return nullptr;
        g_->nodes.push_back(key);
        n = &g_->nodes.back();
        n->loc = atom.loc;
        n->serial = serial_++;
        n->level = cx.level;
        n->hidden = atom.hidden;
        n->exact_case = atom.exact_case;
        n->save = atom.save;
        n->value = atom.value;
        level->nodes.push_back(n);
        if (n->kind == K_KEYWORD)
            keywords_[{level, n->text}].push_back(n);
        if (n->kind == K_SUBTREE)
            g_->subtrees[static_cast<size_t>(n->subtree)].uses++;
    }
    merge(n, atom, cx);
    capture(n, atom, cx);
    return n;
}

// Help, level and keyword attributes are written once for a node and
// reused wherever the node comes again; two different ones are an error.
void Builder::merge(Node *n, const Atom &atom, Context &cx) {
    std::string what =
        n->kind == K_KEYWORD
            ? "'" + diag_->shown(n->loc, n->text) + "'"
            : "this " + std::string(kind_name(n->kind)) + " node";
    if (atom.has_help) {
        if (n->has_help && n->help != atom.help)
            diag_->error(atom.loc, "conflicting help for " + what + ": " +
                                       quoted(*diag_, atom.loc, atom.help) +
                                       " here, " +
                                       quoted(*diag_, n->loc, n->help) +
                                       " at " + Diagnostics::where(n->loc));
        n->has_help = true;
        n->help = atom.help;
    }
    if (atom.level >= 0) {
        if (n->explicit_level >= 0 && n->explicit_level != atom.level)
            diag_->error(atom.loc, "conflicting privilege for " + what + ": @" +
                                       std::to_string(atom.level) + " here, @" +
                                       std::to_string(n->explicit_level) +
                                       " at " + Diagnostics::where(n->loc));
        n->explicit_level = atom.level;
    }
    n->level = std::min(n->level, cx.level);
    if (n->kind == K_KEYWORD && (atom.hidden || atom.exact_case || atom.save)) {
        if (atom.hidden != n->hidden || atom.exact_case != n->exact_case ||
            atom.save != n->save || atom.value != n->value)
            diag_->error(atom.loc, "conflicting attributes for " + what +
                                       " (first written at " +
                                       Diagnostics::where(n->loc) + ")");
    }
}

void Builder::capture(const Node *n, const Atom &atom, Context &cx) {
    if (!atom.capture.empty()) {
        Field f;
        f.name = atom.capture;
        f.form = atom.valued            ? F_U64
                 : n->variant == V_LINE ? F_LINE
                                        : form_of(n->kind);
        f.loc = atom.loc;
        if (n->kind == K_KEYWORD)
            const_cast<Node *>(n)->save =
                true;  // a captured keyword must leave an entry
        if (cx.subtree < 0 && !cx.acts())
            diag_->warning(atom.loc, "field '" + diag_->shown(f.loc, f.name) +
                                         "' is not used: its command has no "
                                         "action");
        else
            record(n, f, cx);
    }
    if (n->kind == K_SUBTREE)
        inherit(n->subtree, cx);
}

// The fields of a named subtree's body join the action of every command
// that goes through the subtree, as optional fields; a command without an
// action passes them on when it is itself in a subtree's body, and
// otherwise leaves them unused, which is said once per field.
void Builder::inherit(int subtree, Context &cx) {
    bool acts = cx.acts();
    // An edge seen before has had the fields known then; those found
    // later travel along the edges in spread_subtree_fields.
    if (acts && !action_edges_.insert({subtree, cx.action->function}).second)
        return;
    if (!acts && cx.subtree >= 0 &&
        !subtree_edges_.insert({subtree, cx.subtree}).second)
        return;
    auto it = subtree_fields_.find(subtree);
    if (it == subtree_fields_.end())
        return;
    // A copy: a subtree that uses itself adds to the list being read.
    const std::vector<std::pair<const Node *, Field>> inner_fields = it->second;
    for (const auto &inner : inner_fields) {
        if (cx.subtree >= 0 || acts)
            record(inner.first, inner.second, cx);
        else if (unused_.insert(Diagnostics::where(inner.second.loc)).second)
            diag_->warning(
                inner.second.loc,
                "field '" + diag_->shown(inner.second.loc, inner.second.name) +
                    "' of subtree '" +
                    diag_->shown(
                        g_->subtrees[static_cast<size_t>(subtree)].loc,
                        g_->subtrees[static_cast<size_t>(subtree)].name) +
                    "' is not used: the command that goes through "
                    "it has no action");
    }
}

// A capture fills a field of the command's own action; in a subtree's body
// a path without an action continues after the subtree, so its fields go
// to the commands that use the subtree.
void Builder::record(const Node *n, Field f, Context &cx) {
    if (cx.acts()) {
        add_field(cx.action->function, f, n);
    } else if (cx.subtree >= 0) {
        // A present flag from a subtree keeps its has_ flag; other fields
        // are optional unless every path of the command sets them.
        f.optional = f.form == F_PRESENT;
        add_subtree_field(cx.subtree, n, f);
    }
}

bool Builder::add_subtree_field(int subtree, const Node *n, const Field &f) {
    if (!subtree_field_names_[subtree].insert({n, f.name}).second)
        return false;
    subtree_fields_[subtree].push_back({n, f});
    return true;
}

// A subtree used before its body is built (a later one, or itself) gave
// its users only the fields known then: pass the rest on, through every
// subtree that uses it, to every action that goes through it.
void Builder::spread_subtree_fields() {
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto &edge : subtree_edges_) {
            const std::vector<std::pair<const Node *, Field>> inner =
                subtree_fields_[edge.first];
            for (const auto &field : inner)
                changed |=
                    add_subtree_field(edge.second, field.first, field.second);
        }
    }
    for (const auto &edge : action_edges_) {
        const std::vector<std::pair<const Node *, Field>> inner =
            subtree_fields_[edge.first];
        for (const auto &field : inner)
            add_field(edge.second, field.second, field.first);
    }
}

void Builder::add_field(const std::string &function, const Field &f,
                        const Node *n) {
    TypedAction *t = nullptr;
    for (TypedAction &a : g_->typed)
        if (a.function == function)
            t = &a;
    if (t == nullptr) {
        g_->typed.push_back(TypedAction{function, {}, {}});
        t = &g_->typed.back();
    }
    size_t i = 0;
    while (i < t->fields.size() && t->fields[i].name != f.name)
        i++;
    if (i == t->fields.size()) {
        t->fields.push_back(f);
    } else if (t->fields[i].form != f.form) {
        diag_->error(f.loc, "field '" + diag_->shown(f.loc, f.name) + "' of '" +
                                diag_->shown(f.loc, function) +
                                "' has another type at " +
                                Diagnostics::where(t->fields[i].loc));
        return;
    }
    for (const Capture &c : t->captures)
        if (c.node == n && c.field == i)
            return;
    t->captures.push_back(Capture{n, i});
}

// A field is optional unless every command of its action captures it on
// every path.
void Builder::settle_fields() {
    for (TypedAction &t : g_->typed)
        for (Field &f : t.fields) {
            if (f.form == F_PRESENT)
                continue;
            for (const std::set<std::string> &always : required_[t.function])
                if (!always.count(f.name))
                    f.optional = true;
        }
}

void Builder::number_ids() {
    std::set<int32_t> taken;
    for (const Subtree &s : g_->subtrees)
        if (s.explicit_id) {
            if (s.id == PARSER_DYN_SUBTREE_ID)
                diag_->error(s.loc, "subtree id " + std::to_string(s.id) +
                                        " is the id of generated subtrees");
            if (!taken.insert(s.id).second)
                diag_->error(s.loc, "subtree id " + std::to_string(s.id) +
                                        " is used twice");
        }
    int32_t next = 1;
    for (Subtree &s : g_->subtrees)
        if (!s.explicit_id) {
            while (taken.count(next))
                next++;
            s.id = next++;
        }
    std::set<int32_t> dyn_taken;
    for (const Node &n : g_->nodes)
        if (n.kind == K_DYN_SUBTREE && n.explicit_id)
            dyn_taken.insert(n.dyn_id);
    int32_t dyn_next = 1;
    for (Node &n : g_->nodes)
        if (n.kind == K_DYN_SUBTREE && !n.explicit_id) {
            while (dyn_taken.count(dyn_next))
                dyn_next++;
            n.dyn_id = dyn_next++;
        }
}

// The engine lets a dynamic node that heads its list answer for the whole
// list, so one written first would hide its siblings (`[$ifname] [brief]`
// would never reach `brief`): whatever the written order, a dynamic node
// goes after the other nodes of its list, and the author hears it once.
void Builder::dynamic_nodes_last() {
    int moved = 0;
    Loc first;
    for (Level &l : g_->levels) {
        auto fixed = [](const Node *n) { return n->kind != K_DYNAMIC; };
        if (std::is_partitioned(l.nodes.begin(), l.nodes.end(), fixed))
            continue;
        if (moved++ == 0)
            first =
                (*std::find_if_not(l.nodes.begin(), l.nodes.end(), fixed))->loc;
        std::stable_partition(l.nodes.begin(), l.nodes.end(), fixed);
    }
    if (moved > 0)
        diag_->note(first,
                    "a dynamic node is tried after the other nodes of its "
                    "list, whatever the written order (" +
                        std::to_string(moved) +
                        (moved == 1 ? " list" : " lists") + " placed so)");
}

void Builder::finish() {
    dynamic_nodes_last();
    for (Node &n : g_->nodes)
        if (n.explicit_level >= 0)
            n.level = n.explicit_level;
    std::set<std::pair<int, int>> reported;
    for (const Level &l : g_->levels)
        if (l.ends && !l.nodes.empty() &&
            reported.insert({l.end_loc.line, l.end_loc.column}).second)
            diag_->error(
                l.end_loc,
                "inside a subtree a path cannot end where another goes on "
                "(the line would continue after the subtree either way): "
                "write the optional end after the subtree's reference, as "
                "a subtree of its own ($name [$tail])");
    for (const Subtree &s : g_->subtrees) {
        if (!s.name.empty() && s.uses == 0)
            diag_->warning(s.loc, "subtree '" + diag_->shown(s.loc, s.name) +
                                      "' is never used");
        if (s.root->nodes.empty() && (!s.name.empty() || s.root->ends))
            diag_->error(s.loc, "subtree '" + diag_->shown(s.loc, s.name) +
                                    "' matches no word");
    }
    std::set<const Binding *> used;
    for (const Node &n : g_->nodes)
        used.insert(n.binding);
    for (const Binding &b : g_->file.bindings)
        if (!used.count(&b))
            diag_->warning(
                b.loc, "'" + diag_->shown(b.loc, b.name) + "' is never used");
    number_ids();
}

}  // namespace cligrammar
