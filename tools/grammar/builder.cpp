// Commands become paths through levels.  A path is inserted word by word:
// a word already present at a level is reused (so commands sharing a
// prefix share its nodes), alternatives and optional parts are inserted
// once per choice, an option set becomes a list of loop_check subtree
// nodes that lead back to a list of their own, and a path's end becomes an
// end-of-line node (or, inside a subtree, a null continuation).
#include "builder.h"

#include <algorithm>

namespace cligrammar {

namespace {

Items concat(const Seq &head, const Items &rest, size_t from) {
    Items out;
    for (const Item &i : head)
        out.push_back(&i);
    out.insert(out.end(), rest.begin() + static_cast<long>(from), rest.end());
    return out;
}

}  // namespace

// What a subtree's body captures on every path that goes on after it (its
// commands without an action); none for one being read already (fewer
// names only make more fields optional).  Each subtree's once: subtrees
// that enter others many times would otherwise take exponential time.
std::set<std::string> Builder::subtree_captures(const std::string &name) {
    auto known = subtree_required_.find(name);
    if (known != subtree_required_.end())
        return known->second;
    std::set<std::string> common;
    if (!visiting_.insert(name).second)
        return common;
    bool first = true;
    for (const Body &body : g_->file.subtrees) {
        if (body.name != name)
            continue;
        for (const Command &c : body.commands) {
            if (c.action.present)
                continue;
            std::set<std::string> mine = required_captures(c.seq), both;
            std::set_intersection(common.begin(), common.end(), mine.begin(),
                                  mine.end(),
                                  std::inserter(both, both.begin()));
            common = first ? mine : both;
            first = false;
        }
    }
    visiting_.erase(name);
    subtree_required_[name] = common;
    return common;
}

std::set<std::string> Builder::required_captures(const Seq &seq) {
    std::set<std::string> out;
    for (const Item &item : seq) {
        if (item.kind == I_ATOM) {
            if (!item.atom.capture.empty())
                out.insert(item.atom.capture);
            if (item.atom.is_ref) {
                std::set<std::string> inner = subtree_captures(item.atom.text);
                out.insert(inner.begin(), inner.end());
            }
        } else if (item.kind == I_GROUP) {
            std::set<std::string> common = required_captures(item.alts[0]);
            for (size_t i = 1; i < item.alts.size(); i++) {
                std::set<std::string> mine = required_captures(item.alts[i]),
                                      both;
                std::set_intersection(common.begin(), common.end(),
                                      mine.begin(), mine.end(),
                                      std::inserter(both, both.begin()));
                common = both;
            }
            out.insert(common.begin(), common.end());
        }
    }
    return out;
}

Level *Builder::new_level(bool in_subtree) {
    g_->levels.emplace_back();
    g_->levels.back().in_subtree = in_subtree;
    return &g_->levels.back();
}

void Builder::insert(Level *level, const Items &items, size_t at, Context &cx) {
    if (cx.too_many || full_)
        return;
    if (at == items.size()) {
        end_path(level, cx);
        return;
    }
    const Item &item = *items[at];
    switch (item.kind) {
    case I_ATOM:
        if (item.atom.repeat) {
            repeat(
                level, item.atom,
                Items(items.begin() + static_cast<long>(at) + 1, items.end()),
                cx);
        } else if (Node *n = place(level, item.atom, cx)) {
            if (n->next == nullptr)
                n->next = new_level(cx.in_subtree);
            if (n->next->loops())
                shared_loop(item.atom.loc);
            else
                insert(n->next, items, at + 1, cx);
        }
        break;
    case I_GROUP:
    case I_OPTIONAL:
        for (const Seq &alt : item.alts)
            insert(level, concat(alt, items, at + 1), 0, cx);
        if (item.kind == I_OPTIONAL)
            insert(level, items, at + 1, cx);
        break;
    case I_OPTION_SET:
        option_set(
            level, item,
            Items(items.begin() + static_cast<long>(at) + 1, items.end()), cx);
        break;
    }
}

void Builder::end_path(Level *level, Context &cx) {
    if (++cx.paths > g_->limits.paths) {
        diag_->error(
            cx.end,
            "this command has more than " + std::to_string(g_->limits.paths) +
                " paths; write its optional parts as an option set {a | b}");
        cx.too_many = true;
        return;
    }
    if (cx.in_subtree && (cx.member || !cx.acts())) {
        if (!level->ends)
            level->end_loc = cx.end;
        level->ends = true;
        return;
    }
    for (Node *n : level->nodes)
        if (n->kind == K_END_OF_LINE) {
            if (n->command != cx.command)
                diag_->error(cx.start, "this command is already defined at " +
                                           Diagnostics::where(n->command_loc));
            return;
        }
    if (!room(cx.end))
        return;
    g_->nodes.emplace_back();
    Node *eol = &g_->nodes.back();
    eol->kind = eol->layout = K_END_OF_LINE;
    eol->loc = cx.end;
    eol->command = cx.command;
    eol->command_loc = cx.start;
    eol->serial = serial_++;
    if (cx.action != nullptr) {
        eol->action = *cx.action;
        eol->has_help = cx.action->has_help;
        eol->help = cx.action->help;
        if (cx.action->present)
            eol->loc = cx.action->loc;
    }
    eol->level = cx.level;
    level->nodes.push_back(eol);
}

// A subtree record for one member of an option set; a member that is only
// a reference to a named subtree uses that subtree.
int Builder::member_subtree(const Seq &member, Context &cx) {
    if (member.size() == 1 && member[0].kind == I_ATOM &&
        member[0].atom.is_ref) {
        auto it = subtree_index_.find(member[0].atom.text);
        if (it != subtree_index_.end())
            return it->second;
    }
    auto key = std::make_pair(member.data(), static_cast<size_t>(cx.command));
    auto cached = member_cache_.find(key);
    if (cached != member_cache_.end())
        return cached->second;
    Subtree s;
    s.loc = member[0].loc;
    s.root = new_level(true);
    s.uses = 1;
    int index = static_cast<int>(g_->subtrees.size());
    g_->subtrees.push_back(s);
    member_cache_[key] = index;
    Context inner = cx;
    inner.in_subtree = true;
    inner.member = true;
    inner.end = member.back().loc;
    inner.paths = 0;
    insert(g_->subtrees[static_cast<size_t>(index)].root,
           concat(member, Items(), 0), 0, inner);
    return index;
}

// {a | b | c} rest: the continuation first (so the end of the line never
// enters an option's subtree), then one loop_check subtree node per member,
// all leading to a list of the same shape that loops back to itself.
void Builder::option_set(Level *level, const Item &item, const Items &rest,
                         Context &cx) {
    std::vector<int> members;
    for (const Seq &m : item.alts)
        members.push_back(member_subtree(m, cx));
    insert(level, rest, 0, cx);
    Level *loop = member_nodes(level, nullptr, item, members, cx);
    if (loop == nullptr)
        return;
    insert(loop, rest, 0, cx);
    member_nodes(loop, loop, item, members, cx);
}

// The member nodes of an option set in one list, each leading to `loop`;
// the list the first of them leads to when `loop` is null.  Returns the
// loop, or null when the nodes cannot be made (a finding says why).
Level *Builder::member_nodes(Level *at, Level *loop, const Item &item,
                             const std::vector<int> &members, Context &cx) {
    std::vector<int> sorted = members;
    std::sort(sorted.begin(), sorted.end());
    bool first = loop == nullptr;
    for (size_t i = 0; i < members.size(); i++) {
        Node key;
        key.kind = key.layout = K_SUBTREE;
        key.subtree = members[i];
        key.loop_check = true;
        Node *n = find(at, key);
        if (n != nullptr && n->next != nullptr &&
            n->next->set_members != sorted) {
            shared_loop(item.alts[i][0].loc);
            return nullptr;
        }
        if (n == nullptr) {
            if (!room(item.alts[i][0].loc))
                return nullptr;
            g_->nodes.push_back(key);
            n = &g_->nodes.back();
            n->loc = item.alts[i][0].loc;
            n->serial = serial_++;
            n->level = cx.level;
            at->nodes.push_back(n);
            g_->subtrees[static_cast<size_t>(members[i])].uses++;
            if (first)
                inherit(members[i], cx);
        }
        if (loop == nullptr) {
            loop = n->next != nullptr ? n->next : new_level(cx.in_subtree);
            loop->set_members = sorted;
        }
        n->next = loop;
    }
    return loop;
}

// X... rest: X, then a list holding the continuation and X again.
void Builder::repeat(Level *level, const Atom &atom, const Items &rest,
                     Context &cx) {
    if (atom.variant == V_LINE && (!rest.empty() || cx.in_subtree)) {
        diag_->error(atom.loc,
                     "LINE takes the rest of the line: it ends a command "
                     "of a mode, and nothing may follow it");
        return;
    }
    Node *first = place(level, atom, cx);
    if (first == nullptr)
        return;
    if (first->next == nullptr) {
        first->next = new_level(cx.in_subtree);
        first->next->repeats = true;
    } else if (!first->next->repeats) {
        shared_loop(atom.loc);
        return;
    }
    Level *loop = first->next;
    insert(loop, rest, 0, cx);
    Node *again = place(loop, atom, cx);
    if (again == nullptr)
        return;
    if (again->next != nullptr && again->next != loop) {
        diag_->error(atom.loc,
                     "the word after a repetition cannot be the repeated word "
                     "(for two or more, write it once before the repetition)");
        return;
    }
    again->next = loop;
}

// Whether another node may be made; the first one too many is an error.
bool Builder::room(const Loc &at) {
    if (g_->nodes.size() < g_->limits.nodes)
        return true;
    if (!full_)
        diag_->error(at, "the grammar has more than " +
                             std::to_string(g_->limits.nodes) + " nodes");
    full_ = true;
    return false;
}

// A second definition, told where the first one is; a file included
// again defines everything in it again, at the same place.
void Builder::twice(const Loc &at, const std::string &what, const Loc &first) {
    bool same = at.file == first.file && at.line == first.line &&
                at.column == first.column;
    diag_->error(at,
                 what + " is defined twice" +
                     (same ? std::string(": its file is included again")
                           : " (first at " + Diagnostics::where(first) + ")"));
}

// A repetition or an option set loops back to a list of its own; a path
// going on from that list would take the loop too.
void Builder::shared_loop(const Loc &at) {
    diag_->error(at,
                 "a repetition or an option set cannot share its words with "
                 "another path here (that path would repeat too)");
}

Context Builder::command_context(const Command &c, int number) {
    Context cx;
    cx.command = number;
    cx.level = c.level >= 0 ? c.level : 0;
    cx.action = &c.action;
    cx.start = c.loc;
    cx.end = c.end;
    return cx;
}

void Builder::build_subtrees() {
    for (const Body &body : g_->file.subtrees) {
        auto sub = subtree_index_.find(body.name);
        auto bound = bindings_.find(body.name);
        if (sub != subtree_index_.end() || bound != bindings_.end()) {
            twice(body.loc, "'" + diag_->shown(body.loc, body.name) + "'",
                  sub != subtree_index_.end()
                      ? g_->subtrees[static_cast<size_t>(sub->second)].loc
                      : bound->second->loc);
            continue;
        }
        Subtree s;
        s.name = body.name;
        s.loc = body.loc;
        s.id = body.id;
        s.explicit_id = body.id >= 0;
        s.root = new_level(true);
        subtree_index_[body.name] = static_cast<int>(g_->subtrees.size());
        g_->subtrees.push_back(s);
    }
    int command = 0;
    for (const Body &body : g_->file.subtrees) {
        auto it = subtree_index_.find(body.name);
        if (it == subtree_index_.end() ||
            !g_->subtrees[static_cast<size_t>(it->second)].root->nodes.empty())
            continue;
        for (const Command &c : body.commands) {
            // Negative numbers: the commands of subtree bodies.
            Context cx = command_context(c, --command);
            cx.in_subtree = true;
            cx.subtree = it->second;
            if (c.action.present)
                required_[c.action.function].push_back(
                    required_captures(c.seq));
            insert(g_->subtrees[static_cast<size_t>(it->second)].root,
                   concat(c.seq, Items(), 0), 0, cx);
        }
    }
}

void Builder::build_modes() {
    std::map<std::string, Loc> seen;
    std::vector<const Body *> bodies;
    int command = 0;
    for (const Body &body : g_->file.modes) {
        auto first = seen.emplace(body.name, body.loc);
        if (!first.second) {
            twice(body.loc, "mode '" + diag_->shown(body.loc, body.name) + "'",
                  first.first->second);
            continue;
        }
        Mode m;
        m.name = body.name;
        m.loc = body.loc;
        m.has_prompt = body.has_prompt;
        m.prompt = body.prompt;
        m.root = new_level(false);
        for (const Command &c : body.commands) {
            Context cx = command_context(c, command++);
            if (c.action.present)
                required_[c.action.function].push_back(
                    required_captures(c.seq));
            insert(m.root, concat(c.seq, Items(), 0), 0, cx);
        }
        g_->modes.push_back(m);
        bodies.push_back(&body);
    }
    resolve_ends(bodies);
    if (g_->file.modes.empty())
        diag_->error(Loc{g_->file.name, 1, 1},
                     "the grammar has no mode (a file of subtrees only is "
                     "included, not compiled)");
}

// Each mode's `end MODE` (bodies[i] made modes[i]), by the modes' names.
void Builder::resolve_ends(const std::vector<const Body *> &bodies) {
    for (size_t i = 0; i < bodies.size(); i++) {
        const Body &body = *bodies[i];
        if (body.end.empty())
            continue;
        const Mode *to = g_->mode(body.end);
        if (to == nullptr)
            diag_->error(body.end_loc,
                         "unknown mode '" + body.end + "' after 'end'");
        else
            g_->modes[i].end = static_cast<int>(to - g_->modes.data());
    }
}

void Builder::run() {
    for (const Binding &b : g_->file.bindings) {
        auto first = bindings_.find(b.name);
        if (first != bindings_.end())
            twice(b.loc, "'" + diag_->shown(b.loc, b.name) + "'",
                  first->second->loc);
        bindings_[b.name] = &b;
    }
    build_subtrees();
    spread_subtree_fields();
    build_modes();
    settle_fields();
    finish();
}

}  // namespace cligrammar
