#include <inttypes.h>
#include <stdio.h>

#include "emit.h"

namespace cligen {

std::string c_string(const std::string &text) {
    std::string out = "\"";
    char prev = 0;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 32 || u == 127) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\%03o", u);
            out += buf;
        } else if (c == '?' && prev == '?') {
            out += "\\?";  // no trigraphs
        } else {
            out += c;
        }
        prev = c;
    }
    return out + "\"";
}

namespace {

std::string u64(uint64_t v) {
    if (v == UINT64_MAX)
        return "UINT64_MAX";
    char buf[40];
    snprintf(buf, sizeof buf, "UINT64_C(%" PRIu64 ")", v);
    return buf;
}

std::string s64(uint64_t bits) {
    int64_t v = static_cast<int64_t>(bits);
    if (v == INT64_MIN)
        return "INT64_MIN";
    if (v == INT64_MAX)
        return "INT64_MAX";
    char buf[40];
    snprintf(buf, sizeof buf, "INT64_C(%" PRId64 ")", v);
    return buf;
}

std::string uptr(uint64_t v) {
    return v == UINT64_MAX ? "UINTPTR_MAX" : "(uintptr_t)" + u64(v);
}

std::string range_text(const Node &n) {
    char buf[64];
    if (n.layout == K_SIGNED)
        snprintf(buf, sizeof buf, "<%" PRId64 "-%" PRId64 ">",
                 static_cast<int64_t>(n.lo), static_cast<int64_t>(n.hi));
    else
        snprintf(buf, sizeof buf, "<%" PRIu64 "-%" PRIu64 ">", n.lo, n.hi);
    return buf;
}

// A node's comment names its path; a long one keeps its start and its end,
// so that the output stays in proportion to the grammar.
std::string extend_path(const std::string &path, const std::string &word) {
    const size_t kMax = 160, kHead = 40, kGap = 5;
    std::string p = path.empty() ? word : path + " " + word;
    if (p.size() <= kMax)
        return p;
    return p.substr(0, kHead) + " ... " +
           p.substr(p.size() - (kMax - kHead - kGap));
}

}  // namespace

std::string display(const Grammar &g, const Node &n) {
    switch (n.kind) {
    case K_END_OF_LINE:
        return "<cr>";
    case K_KEYWORD:
        return n.text;
    case K_STRING:
        return "WORD";
    case K_BOOLEAN:
        return n.has_texts ? "BOOL<" + n.text + "|" + n.text2 + ">" : "BOOL";
    case K_UNSIGNED:
        return range_text(n);
    case K_SIGNED:
        return "SIGNED" + range_text(n);
    case K_ADDRESS:
        return "ADDRESS" + range_text(n);
    case K_IPADDRESS:
        return n.allow_names ? "HOST" : "A.B.C.D";
    case K_IPMASK:
        return "MASK";
    case K_ETHADDRESS:
        return "MAC";
    case K_SUBTREE: {
        const Subtree &s = g.subtrees[static_cast<size_t>(n.subtree)];
        // An option set's member shows its first word: {count ...}.
        if (!s.name.empty())
            return "$" + s.name;
        return s.root->nodes.empty()
                   ? "{}"
                   : "{" + display(g, *s.root->nodes[0]) + " ...}";
    }
    default:
        return "$" + n.binding->name;
    }
}

void Emitter::walk(const Level *level, const std::string &path) {
    if (level == nullptr)
        return;
    std::vector<const Level *> below;
    for (const Node *n : level->nodes) {
        if (names_.count(n))
            continue;
        names_[n] = prefix_ + "_node_" + std::to_string(order_.size() + 1);
        paths_[n] = extend_path(path, display(g_, *n));
        order_.push_back(n);
    }
    for (const Node *n : level->nodes)
        if (n->next != nullptr && n->next != level)
            walk(n->next, paths_[n]);
}

void Emitter::name_nodes() {
    if (!order_.empty())
        return;
    for (const Level &l : g_.levels)
        for (size_t i = 0; i + 1 < l.nodes.size(); i++)
            alt_[l.nodes[i]] = l.nodes[i + 1];
    for (const Mode &m : g_.modes)
        walk(m.root, m.name + ":");
    for (const Subtree &s : g_.subtrees)
        walk(s.root, s.name.empty() ? "option " + std::to_string(s.id) + ":"
                                    : "subtree " + s.name + ":");
}

std::string Emitter::ref(const Node *n) const {
    if (n == nullptr)
        return "NULL";
    bool bare = record_type(*n) == "parser_node_t";
    return bare ? "&" + names_.at(n) : "&" + names_.at(n) + ".node";
}

std::string Emitter::list(const Level *level) const {
    return level == nullptr || level->nodes.empty() ? "NULL"
                                                    : ref(level->nodes[0]);
}

std::string Emitter::record_type(const Node &n) {
    switch (n.layout) {
    case K_END_OF_LINE:
        return "parser_end_of_line_node_t";
    case K_KEYWORD:
        return "parser_keyword_node_t";
    case K_BOOLEAN:
        return "parser_boolean_node_t";
    case K_UNSIGNED:
        return "parser_unsigned_number_node_t";
    case K_SIGNED:
        return "parser_signed_number_node_t";
    case K_ADDRESS:
        return "parser_address_node_t";
    case K_IPADDRESS:
        return "parser_ipaddress_node_t";
    case K_SUBTREE:
        return "parser_subtree_node_t";
    case K_DYNAMIC:
        return "parser_dynamic_node_t";
    case K_DYN_SUBTREE:
        return "parser_dyn_subtree_node_t";
    default:
        return "parser_node_t";
    }
}

// The common header: type, next, alternative, help, level.
std::string Emitter::head(const Node &n) const {
    auto it = alt_.find(&n);
    const Node *alt = it != alt_.end() ? it->second : nullptr;
    uint32_t type =
        n.kind == K_CLIENT ? g_.client_type.at(n.binding) : g_.type_of[n.kind];
    return "{ " + std::to_string(type) + ", " + list(n.next) + ", " + ref(alt) +
           ", " + c_string(n.help) + ", " + std::to_string(n.level) + " }";
}

std::string Emitter::action_of(const Node &n) const {
    if (!n.action.present)
        return "NULL, NULL";
    std::string fn = g_.typed_action(n.action.function) != nullptr
                         ? prefix_ + "_typed_" + n.action.function
                         : n.action.function;
    std::string arg =
        n.action.arg == ARG_INT
            ? "(void *)(intptr_t)" + std::to_string(n.action.number)
        : n.action.arg == ARG_STRING ? "(void *)" + c_string(n.action.text)
                                     : "NULL";
    return fn + ", " + arg;
}

std::string Emitter::initialiser(const Node &n) const {
    std::string h = head(n);
    switch (n.layout) {
    case K_END_OF_LINE:
        return "{ " + h + ", " + action_of(n) + " }";
    case K_KEYWORD:
        return "{ " + h + ", " + c_string(n.text) + ", " +
               (n.hidden ? "1" : "0") + ", " + (n.save ? "1" : "0") + ", { " +
               u64(n.value) + " }, " + (n.exact_case ? "0" : "1") + " }";
    case K_BOOLEAN:
        return "{ " + h + ", " + (n.has_texts ? c_string(n.text) : "NULL") +
               ", " + (n.has_texts ? c_string(n.text2) : "NULL") + " }";
    case K_UNSIGNED:
        return "{ " + h + ", " + u64(n.hi) + ", " + u64(n.lo) + " }";
    case K_SIGNED:
        return "{ " + h + ", " + s64(n.hi) + ", " + s64(n.lo) + " }";
    case K_ADDRESS:
        return "{ " + h + ", " + uptr(n.hi) + ", " + uptr(n.lo) + " }";
    case K_IPADDRESS:
        return "{ " + h + ", " + (n.allow_names ? "1" : "0") + " }";
    case K_SUBTREE:
        return "{ " + h + ", &" + prefix_ + "_subtree_" +
               std::to_string(g_.subtrees[static_cast<size_t>(n.subtree)].id) +
               ", " + (n.loop_check ? "1" : "0") + " }";
    case K_DYNAMIC:
        return "{ " + h + ", &" + n.binding->function + " }";
    case K_DYN_SUBTREE:
        return "{ " + h + ", NULL, 0, " + n.binding->function + ", 0, " +
               std::to_string(n.dyn_id) + " }";
    default:
        return h;
    }
}

void Emitter::ops_table(std::ostringstream &o) const {
    std::vector<std::string> rows(g_.ops_count,
                                  "{ NULL, NULL, NULL, NULL, NULL }");
    std::vector<std::string> what(g_.ops_count, "unused");
    for (int k = 0; k < K_CLIENT; k++)
        if (g_.type_of[k] != 0) {
            std::string t = kind_name(static_cast<Kind>(k));
            rows[g_.type_of[k]] = "PARSER_NODE_OPS(" + t + ")";
            what[g_.type_of[k]] = t;
        }
    static const char *const kSlot[5] = {"parse", "expand", "display_help",
                                         "display_debug", "cleanup"};
    for (const auto &ct : g_.client_type) {
        const Binding &b = *ct.first;
        std::string row = "{ ";
        for (int s = 0; s < 5; s++) {
            std::string fn = !b.slots[s].empty()
                                 ? b.slots[s]
                                 : std::string("parser_sub_") + kSlot[s] + "_" +
                                       kind_name(b.like.kind);
            row += fn + (s < 4 ? ", " : " }");
        }
        rows[ct.second] = row;
        what[ct.second] = "nodetype " + b.name;
    }
    o << "/* The operations table: one row per node type the grammar uses. */\n"
      << "static const parser_node_ops_t " << prefix_ << "_ops[" << g_.ops_count
      << "] = {\n";
    for (uint32_t i = 0; i < g_.ops_count; i++)
        o << "    /* " << i << ": " << what[i] << " */ " << rows[i]
          << (i + 1 < g_.ops_count ? ",\n" : "\n");
    o << "};\n\n";
}

void Emitter::records(std::ostringstream &o) const {
    o << "/* Node records, declared first so that they can point at each "
         "other. */\n";
    for (const Node *n : order_)
        o << "extern const " << record_type(*n) << " " << names_.at(n) << ";\n";
    o << "\n";
    for (const Subtree &s : g_.subtrees)
        o << "static const parser_subtree_t " << prefix_ << "_subtree_" << s.id
          << " = { " << list(s.root) << ", " << s.id << " };"
          << (s.name.empty() ? "" : " /* " + s.name + " */") << "\n";
    if (!g_.subtrees.empty())
        o << "\n";
    for (const Node *n : order_) {
        o << "/* " << paths_.at(n) << " (" << Diagnostics::where(n->loc)
          << ") */\n"
          << "const " << record_type(*n) << " " << names_.at(n) << " = "
          << initialiser(*n) << ";\n";
    }
    o << "\n";
}

void Emitter::trees(std::ostringstream &o) const {
    for (const Mode &m : g_.modes)
        o << "const parser_tree_t " << prefix_ << "_" << m.name << "_tree = { "
          << list(m.root) << ", " << prefix_ << "_ops };\n";
    o << "\nconst struct " << prefix_ << "_mode " << prefix_ << "_modes["
      << g_.modes.size() << "] = {\n";
    for (size_t i = 0; i < g_.modes.size(); i++) {
        const Mode &m = g_.modes[i];
        o << "    { " << c_string(m.name) << ", "
          << (m.has_prompt ? c_string(m.prompt) : "NULL") << ", &" << prefix_
          << "_" << m.name << "_tree }" << (i + 1 < g_.modes.size() ? "," : "")
          << "\n";
    }
    o << "};\n";
}

std::string Emitter::source(const std::string &header_include) {
    name_nodes();
    std::ostringstream o;
    o << "/* Generated by cliparse-gen from " << source_
      << "; do not edit. */\n"
      << "#include \"" << header_include << "\"\n\n"
      << "#include <stddef.h>\n#include <string.h>\n\n";
    ops_table(o);
    typed_support(o);
    records(o);
    typed_wrappers(o);
    trees(o);
    return o.str();
}

}  // namespace cligen
