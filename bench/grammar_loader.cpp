// Builds cliparse trees from the replay grammar's text format:
//
//   MODE KEYWORD... ARGUMENT... [=> NEWMODE]      ("!builtin" may lead)
//
// Keywords become a trie of case-insensitive keyword nodes per mode (the
// "any" commands join every mode).  Behind a command's last keyword come
// its positional arguments, one node each, then the list of its options:
// an end-of-line node followed by one loop_check subtree node per option,
// whose inner path (the option's keyword, and its value when it has one)
// ends so that the line continues at that same list; each option is thus
// accepted in any order and at most once.
#include "grammar_loader.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "../parser/nodes/node_types.def"
#include "replay_types.h"

namespace bench {

// Set to 1 by run_command and not reset anywhere in the loader, so a caller that runs several
// lines has to clear it before each one. It is static and therefore shared by every Grammar
// object.
int Grammar::missing_required = 0;

namespace {

const char kHelp[] = "help text";

// ---------------------------------------------------------------- arena

// Bump allocator for the node records: a few large blocks instead of one
// allocation per node, released together with the grammar.
class Arena {
public:
    ~Arena() {
        for (void *block : blocks_)
            free(block);
    }
    // Hands out zeroed memory, or null when malloc fails. Sizes are rounded up to a multiple of 8
    // so that each pointer within a block stays 8-byte aligned: a request of 13 becomes (13 + 7) &
    // ~7 = 16.
    void *take(size_t size) {
        size = (size + 7) & ~static_cast<size_t>(7);
        // When the request does not fit, the rest of the current block is given up and a new block
        // becomes current. A request larger than kBlock gets a block of exactly its own size.
        if (size > left_) {
            size_t block = size > kBlock ? size : kBlock;
            char *p = static_cast<char *>(malloc(block));
            if (p == nullptr)
                return nullptr;
            blocks_.push_back(p);
            next_ = p;
            left_ = block;
            total_ += block;
        }
        void *p = next_;
        next_ += size;
        left_ -= size;
        // The builders rely on this fill: they set just the fields that differ from zero, so an
        // untouched next, alternative or count is null or 0, and copied text already has its
        // terminator.
        memset(p, 0, size);
        return p;
    }
    // Runs no constructor: the record starts as zero bytes and no destructor is called, so T has
    // to be a plain record for which all zeros is a valid start.
    template <class T>
    T *make() {
        return static_cast<T *>(take(sizeof(T)));
    }
    // Copies s with one extra byte, which the zero fill of take leaves as the terminating null.
    // Null when out of memory.
    const char *text(std::string_view s) {
        char *p = static_cast<char *>(take(s.size() + 1));
        if (p != nullptr)
            memcpy(p, s.data(), s.size());
        return p;
    }
    // Counts whole blocks obtained from malloc, including their unused ends, not the bytes handed
    // out.
    size_t bytes() const { return total_; }

private:
    static constexpr size_t kBlock = 64 * 1024;
    std::vector<void *> blocks_;
    char *next_ = nullptr;
    size_t left_ = 0;
    size_t total_ = 0;
};

// ------------------------------------------------------------ text model

// A fixed-capacity sequence: the loader's per-line records stay off the
// heap, which keeps the load well under a millisecond.
// Elements are trivially copyable and constructed only when pushed.
template <class T, size_t N>
class Small {
public:
    // Returns false and stores nothing when all N places are taken; the parser turns that into an
    // error for the line.
    bool push_back(const T &v) {
        if (size_ == N)
            return false;
        new (&storage_[size_ * sizeof(T)]) T(v);
        size_++;
        return true;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T &operator[](size_t i) const { return begin()[i]; }
    const T *begin() const { return reinterpret_cast<const T *>(storage_); }
    const T *end() const { return begin() + size_; }

private:
    // Raw bytes, left uninitialised, so creating a Small costs no more than setting its size.
    // Elements at or beyond size_ must not be read, and operator[] does not check.
    alignas(T) unsigned char storage_[N * sizeof(T)];
    size_t size_ = 0;
};

enum ArgType {
    ARG_UINT,
    ARG_INT,
    ARG_IPV4,
    ARG_MASK,
    ARG_MAC,
    ARG_WORD,
    ARG_ONOFF,
    ARG_LINE
};

struct ArgSpec {
    ArgType type;
    uint64_t lo = 0;  // bounds of ARG_UINT; of ARG_INT as two's complement
    uint64_t hi = 0;
};

struct OptSpec {
    std::string_view name;
    bool has_value = false;
    bool required = false;
    ArgSpec value{ARG_WORD};
};

// Equals the position of "any" in kModeNames. It lies one past the last real mode, so it must not
// be used to index an array of MODE_COUNT trees.
constexpr int kAnyMode = MODE_COUNT;

// One command line as parsed, on the stack.
struct ParsedLine {
    int mode = 0;
    int enters = -1;  // mode entered on success, or -1
    // The capacities are limits of the format: a line with a ninth keyword, a seventh positional
    // or a seventh option is refused. Command's 8-bit counts and CommandAction's 8 required ids
    // depend on them staying this small.
    Small<std::string_view, 8> keywords;
    Small<ArgSpec, 6> positionals;
    Small<OptSpec, 6> options;
};

// A read-only view of part of a pool.
template <class T>
struct Span {
    const T *first;
    size_t count;
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const T &operator[](size_t i) const { return first[i]; }
    const T *begin() const { return first; }
    const T *end() const { return first + count; }
};

// A stored command: its parts live in the grammar's pools.
struct Command {
    int mode;
    int enters;
    // Offsets rather than pointers, because the pools are vectors that may move their elements
    // while later lines are being added.
    uint32_t keywords_at, positionals_at, options_at;
    uint8_t keyword_count, positional_count, option_count;
};

// Indexed by Mode, then "any".
const char *const kModeNames[] = {"exec", "config", "if",   "bgp",
                                  "ospf", "vlan",   "line", "any"};

// The loop includes kAnyMode, so "any" yields 7 while "bgp" yields 3. An unknown name yields -1;
// callers that need a real mode must refuse kAnyMode themselves.
int mode_of(std::string_view name) {
    for (int i = 0; i <= kAnyMode; i++)
        if (name == kModeNames[i])
            return i;
    return -1;
}

using Tokens = Small<std::string_view, 64>;

// The cast keeps bytes from 0x80 up out of the blanks where char is signed, as they would
// otherwise compare as negative. A carriage return counts as blank, so lines ending in CR LF split
// the same way as others.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Tokens separated by blanks (any control character counts as one);
// false when the line has more than Tokens holds.
bool split_words(std::string_view line, Tokens *out) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i]))
            i++;
        size_t start = i;
        while (i < line.size() && !is_blank(line[i]))
            i++;
        // The test i > start drops the empty word that blanks at the end of the line would
        // otherwise produce. Tokens are thus never empty, which lets later code call front() on
        // them.
        if (i > start && !out->push_back(line.substr(start, i - start)))
            return false;
    }
    return true;
}

// Decimal digits only; the grammar's bounds fit in 64 bits.
bool parse_uint(std::string_view s, uint64_t *out) {
    // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the loop needs no
    // overflow check. The limit counts leading zeros too, and *out is written just on success.
    if (s.empty() || s.size() > 19)
        return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    *out = v;
    return true;
}

// Strips one leading minus and leaves the digits to parse_uint, which also refuses a lone "-"
// because nothing remains after it.
bool parse_int(std::string_view s, int64_t *out) {
    bool negative = !s.empty() && s[0] == '-';
    uint64_t magnitude;
    if (!parse_uint(negative ? s.substr(1) : s, &magnitude))
        return false;
    *out = negative ? -static_cast<int64_t>(magnitude)
                    : static_cast<int64_t>(magnitude);
    return true;
}

// "LO-HI", where LO may carry a minus sign.
bool split_range(std::string_view body, std::string_view *lo,
                 std::string_view *hi) {
    // A leading minus belongs to LO, so the search for the separator starts behind it. In "-10-10"
    // the dash found is at index 3, giving "-10" and "10"; "-10--5" gives "-10" and "-5". An empty
    // half is left for the number parsers to refuse.
    size_t dash = body.find('-', body.size() > 0 && body[0] == '-' ? 1 : 0);
    if (dash == std::string_view::npos)
        return false;
    *lo = body.substr(0, dash);
    *hi = body.substr(dash + 1);
    return true;
}

// One "<type>" token.
bool parse_type(std::string_view t, ArgSpec *arg_spec) {
    if (t.size() < 3 || t.front() != '<' || t.back() != '>')
        return false;
    std::string_view body = t.substr(1, t.size() - 2);
    static const struct {
        const char *name;
        ArgType type;
    } plain[] = {{"ipv4", ARG_IPV4}, {"mask", ARG_MASK},   {"mac", ARG_MAC},
                 {"word", ARG_WORD}, {"onoff", ARG_ONOFF}, {"line", ARG_LINE}};
    // The names without bounds are tried first and leave lo and hi at 0. The prefixes "uint:" and
    // "int:" are handled below, since they carry a range.
    for (const auto &p : plain)
        if (body == p.name) {
            arg_spec->type = p.type;
            return true;
        }
    std::string_view lo, hi;
    if (body.substr(0, 5) == "uint:") {
        arg_spec->type = ARG_UINT;
        return split_range(body.substr(5), &lo, &hi) &&
               parse_uint(lo, &arg_spec->lo) && parse_uint(hi, &arg_spec->hi);
    }
    if (body.substr(0, 4) == "int:") {
        arg_spec->type = ARG_INT;
        int64_t l, h;
        if (!split_range(body.substr(4), &lo, &hi) || !parse_int(lo, &l) ||
            !parse_int(hi, &h))
            return false;
        // A negative bound is kept as its two's complement, so -10 is stored as 2^64 - 10; value()
        // casts it back when it fills the signed node.
        arg_spec->lo = static_cast<uint64_t>(l);
        arg_spec->hi = static_cast<uint64_t>(h);
        return true;
    }
    return false;
}

// "[kw]", "[kw:<type>]" or "kw:<type>".
bool parse_option(std::string_view t, OptSpec *opt) {
    // The brackets alone decide whether an option is required. "[mtu:<uint:1-9>]" is optional and
    // loses its brackets; the first colon, at index 3, then separates the name "mtu" from the type
    // "<uint:1-9>", whose own colon stays with the type.
    opt->required = t.front() != '[';
    if (!opt->required) {
        if (t.size() < 3 || t.back() != ']')
            return false;
        t = t.substr(1, t.size() - 2);
    }
    size_t colon = t.find(':');
    opt->name = t.substr(0, colon);
    if (opt->name.empty())
        return false;
    // Without a colon the whole token is the name. Such a bare keyword is an option only in
    // brackets; unbracketed it could not be told from a command keyword.
    if (colon == std::string_view::npos)
        return !opt->required;
    opt->has_value = true;
    return parse_type(t.substr(colon + 1), &opt->value);
}

// Sorts the tokens by form and position. "config ip route <ipv4> [metric:<uint:1-9>] => exec"
// gives mode 1, keywords ip and route, one positional, one optional option and enters 0. On false,
// *error is set and *cmd may be partly filled.
bool parse_command(std::string_view line, ParsedLine *cmd, std::string *error) {
    Tokens tok;
    if (!split_words(line, &tok)) {
        *error = "too many tokens";
        return false;
    }
    size_t i = 0;
    if (i < tok.size() && tok[i] == "!builtin")
        i++;
    if (i >= tok.size() || (cmd->mode = mode_of(tok[i])) < 0) {
        *error = "unknown mode";
        return false;
    }
    size_t end = tok.size();
    // The arrow is looked for before the arguments are read, so that end can stop the loop below
    // ahead of it. "any" is refused as a target because it names no tree to switch to.
    for (size_t k = i + 1; k < tok.size(); k++)
        if (tok[k] == "=>") {
            if (k + 1 >= tok.size() ||
                (cmd->enters = mode_of(tok[k + 1])) < 0 ||
                cmd->enters == kAnyMode) {
                *error = "bad mode after =>";
                return false;
            }
            end = k;
            break;
        }
    for (i++; i < end; i++) {
        std::string_view t = tok[i];
        // An argument is recognised by its opening "<" or "[", or by a colon anywhere, as in the
        // required form "kw:<type>". The first one closes the keyword part of the line.
        bool argument = t.front() == '<' || t.front() == '[' ||
                        t.find(':') != std::string_view::npos;
        if (!argument && cmd->positionals.empty() && cmd->options.empty()) {
            if (!cmd->keywords.push_back(t)) {
                *error = "too many keywords";
                return false;
            }
            continue;
        }
        if (t.front() == '<') {
            ArgSpec arg_spec{ARG_WORD};
            // Positionals have to come before the options: the built tree chains them first and
            // enters the option list behind the last one.
            if (!cmd->options.empty() || !parse_type(t, &arg_spec) ||
                !cmd->positionals.push_back(arg_spec)) {
                *error = "bad argument " + std::string(t);
                return false;
            }
            continue;
        }
        OptSpec opt;
        if (!argument || !parse_option(t, &opt) ||
            !cmd->options.push_back(opt)) {
            *error = "bad option " + std::string(t);
            return false;
        }
    }
    // Without a keyword, insert() would attach the command to the root of the trie, and its tail
    // would then stand at the start of every line of the mode.
    if (cmd->keywords.empty()) {
        *error = "command without keyword";
        return false;
    }
    return true;
}

// ------------------------------------------------------------ node types

// The library's node types (their list) by name, and each one's row.
#define LISTED_TYPE(name, tag, record, checked_as, role) LISTED_##tag,
// The same list is expanded twice, here to constants and below to table rows. Both follow the
// order of the list, so kListed[LISTED_x] is the row of the type with tag x.
enum Listed { CLIPARSE_NODE_TYPES(LISTED_TYPE) LISTED_COUNT };
#undef LISTED_TYPE
#define LISTED_ROW(name, tag, record, checked_as, role) PARSER_NODE_OPS(name),
constexpr parser_node_ops_t kListed[LISTED_COUNT] = {
    CLIPARSE_NODE_TYPES(LISTED_ROW)};
#undef LISTED_ROW

// A library type's row with a probe and results call of the workload's.
constexpr parser_node_ops_t parsed_by(Listed type, parser_parse_fn *parse) {
    // Works on a copy of the row, so the library type keeps its own parse function and the
    // remaining operations are shared unchanged.
    parser_node_ops_t row = kListed[type];
    row.parse = parse;
    return row;
}

// Indexed by the type number stored in each node, so the order must match NodeType. Rows 10, 13
// and 14 are library types with another parse function; 13 and 14 serve the exact_values trees.
const parser_node_ops_t kOps[TYPE_COUNT] = {
    /* 0 */ {nullptr, nullptr, nullptr, nullptr, nullptr},
    /* 1 */ {nullptr, nullptr, nullptr, nullptr, nullptr},
    /* 2 */ kListed[LISTED_STRING],
    /* 3 */ kListed[LISTED_BOOLEAN],
    /* 4 */ {nullptr, nullptr, nullptr, nullptr, nullptr},
    /* 5 */ kListed[LISTED_END_OF_LINE],
    /* 6 */ kListed[LISTED_UNSIGNED],
    /* 7 */ kListed[LISTED_SIGNED],
    /* 8 */ kListed[LISTED_IPADDRESS],
    /* 9 */ kListed[LISTED_KEYWORD],
    /* 10 */ parsed_by(LISTED_IPMASK, bench_parse_contiguous_mask),
    /* 11 */ kListed[LISTED_ETHADDRESS],
    /* 12 */ kListed[LISTED_SUBTREE],
    /* 13 */ parsed_by(LISTED_IPADDRESS, bench_parse_dotted_quad),
    /* 14 */ parsed_by(LISTED_BOOLEAN, bench_parse_on_off),
};

// What a command's end-of-line action does.
struct CommandAction {
    const parser_tree_t *enters;  // tree to switch to, or null
    int32_t required_count;
    int32_t required[8];  // subtree ids of the required keywords
};

void run_command(parser_config_t *context, parser_results_t *results,
                 void *arg) {
    const CommandAction *action = static_cast<const CommandAction *>(arg);
    // The required options are checked before the mode switch, so a line that lacks one sets
    // missing_required and leaves context->tree as it was.
    for (int32_t i = 0; i < action->required_count; i++)
        if (!entered_subtree(results, action->required[i])) {
            Grammar::missing_required = 1;
            return;
        }
    if (action->enters != nullptr)
        context->tree = action->enters;
}

// ------------------------------------------------------------------ trie

// Keyword trie of one mode, children chained first to last.
struct TrieNode {
    // Links are indexes into the trie's vector, which stay valid when it grows. A node can hold a
    // command and children at once, as "show" does when both "show" and "show version" exist;
    // command is an index into Impl::commands, or -1 for none.
    std::string_view word;
    int command;
    uint32_t first_child;  // 0: none (index 0 is the root)
    uint32_t last_child;
    uint32_t next_sibling;  // 0: none
};

}  // namespace

const parser_node_ops_t contiguous_mask_ops = kOps[TYPE_MASK];

// Holds the parsed commands and turns them into nodes. add() stores each line, insert() arranges
// one mode's commands in a trie, and level() walks that trie, calling command_tail() where a
// command ends. The nodes live in the arena; trees and stats point into the owning Grammar.
struct Grammar::Impl {
    Arena arena;
    std::vector<Command> commands;
    std::vector<std::string_view> keyword_pool;
    std::vector<ArgSpec> positional_pool;
    std::vector<OptSpec> option_pool;
    // Points at the Grammar's own array. Actions keep addresses of its elements, so the Grammar
    // must stay in place and outlive any use of its trees.
    parser_tree_t *trees = nullptr;
    GrammarStats *stats = nullptr;
    // Runs on over all commands and modes, so no two option records of a grammar share an id and
    // run_command can tell them apart.
    int32_t next_subtree_id = 100;
    bool exact_values = false;

    void add(const ParsedLine &line) {
        Command c;
        c.mode = line.mode;
        c.enters = line.enters;
        // The offsets are taken before the parts are appended, so each names the first element of
        // this command in its pool.
        c.keywords_at = static_cast<uint32_t>(keyword_pool.size());
        c.positionals_at = static_cast<uint32_t>(positional_pool.size());
        c.options_at = static_cast<uint32_t>(option_pool.size());
        c.keyword_count = static_cast<uint8_t>(line.keywords.size());
        c.positional_count = static_cast<uint8_t>(line.positionals.size());
        c.option_count = static_cast<uint8_t>(line.options.size());
        keyword_pool.insert(keyword_pool.end(), line.keywords.begin(),
                            line.keywords.end());
        positional_pool.insert(positional_pool.end(), line.positionals.begin(),
                               line.positionals.end());
        option_pool.insert(option_pool.end(), line.options.begin(),
                           line.options.end());
        commands.push_back(c);
    }
    // The span points into the vector, so it is valid until the pool next grows. load() adds all
    // lines before it asks for spans.
    Span<std::string_view> keywords(const Command &c) const {
        return {keyword_pool.data() + c.keywords_at, c.keyword_count};
    }
    Span<ArgSpec> positionals(const Command &c) const {
        return {positional_pool.data() + c.positionals_at, c.positional_count};
    }
    Span<OptSpec> options(const Command &c) const {
        return {option_pool.data() + c.options_at, c.option_count};
    }

    // T must begin with its parser_node_t, because the common fields are set through a cast of the
    // record's address. Null when out of memory, and then the node is not counted.
    template <class T>
    T *node(uint32_t type) {
        T *n = arena.make<T>();
        if (n != nullptr) {
            reinterpret_cast<parser_node_t *>(n)->type = type;
            reinterpret_cast<parser_node_t *>(n)->help = kHelp;
            stats->nodes++;
        }
        return n;
    }
    static parser_node_t *head(void *record) {
        return static_cast<parser_node_t *>(record);
    }

    parser_node_t *keyword(std::string_view word) {
        auto *k = node<parser_keyword_node_t>(TYPE_KEYWORD);
        if (k == nullptr)
            return nullptr;
        // The word is a view into the text passed to load(), without a terminator. The copy gives
        // the node a string that lasts as long as the grammar.
        k->keyword = arena.text(word);
        k->ignore_case = 1;
        return &k->node;
    }

    // Makes one node for one value, with next still null for the caller to link. Null when out of
    // memory.
    parser_node_t *value(const ArgSpec &arg_spec) {
        switch (arg_spec.type) {
        case ARG_UINT: {
            auto *n = node<parser_unsigned_number_node_t>(TYPE_UNSIGNED);
            if (n != nullptr) {
                n->min = arg_spec.lo;
                n->max = arg_spec.hi;
            }
            return head(n);
        }
        case ARG_INT: {
            auto *n = node<parser_signed_number_node_t>(TYPE_SIGNED);
            if (n != nullptr) {
                n->min = static_cast<int64_t>(arg_spec.lo);
                n->max = static_cast<int64_t>(arg_spec.hi);
            }
            return head(n);
        }
        case ARG_IPV4:
            return head(node<parser_ipaddress_node_t>(
                exact_values ? TYPE_DOTTED_QUAD : TYPE_IPADDRESS));
        case ARG_MASK:
            return node<parser_node_t>(TYPE_MASK);
        case ARG_MAC:
            return node<parser_node_t>(TYPE_ETHADDRESS);
        case ARG_ONOFF:
            return head(node<parser_boolean_node_t>(
                exact_values ? TYPE_ON_OFF : TYPE_BOOLEAN));
        // A line argument starts as one string node just like a word; command_tail() builds the
        // repetition that lets it take further words.
        case ARG_WORD:
        case ARG_LINE:
            return node<parser_node_t>(TYPE_STRING);
        }
        return nullptr;
    }

    // Several end-of-line nodes may share one action, as the entry list and the loop list of a
    // command do.
    parser_node_t *end_of_line(CommandAction *action) {
        auto *e = node<parser_end_of_line_node_t>(TYPE_END_OF_LINE);
        if (e == nullptr)
            return nullptr;
        e->action = run_command;
        e->action_arg = action;
        return &e->node;
    }

    // Takes the mode being built besides the command, because an "any" command is built once per
    // mode and "exit" leads elsewhere in each: from exec nowhere, from config to exec, from the
    // other modes to config. These fixed words override a mode given after "=>".
    CommandAction *action_for(const Command &cmd, int mode) {
        auto *a = arena.make<CommandAction>();
        if (a == nullptr)
            return nullptr;
        int enters = cmd.enters;
        const Span<std::string_view> kw = keywords(cmd);
        if (kw.size() == 1 && kw[0] == "end")
            enters = MODE_EXEC;
        else if (kw.size() == 1 && kw[0] == "exit")
            enters = mode == MODE_EXEC     ? -1
                     : mode == MODE_CONFIG ? MODE_EXEC
                                           : MODE_CONFIG;
        else if (kw.size() == 2 && kw[0] == "configure" && kw[1] == "terminal")
            enters = MODE_CONFIG;
        // The address is usable even if that mode's root has not been built yet, since the array
        // does not move and load() fills all of it.
        a->enters = enters >= 0 ? &trees[enters] : nullptr;
        return a;
    }

    // The option subtrees of a command: records shared by every list that
    // offers them, so that entering one instance refuses all of them.
    using Subtrees = Small<parser_subtree_t *, 8>;

    Subtrees option_subtrees(const Command &cmd, CommandAction *action) {
        Subtrees out;
        for (const OptSpec &opt : options(cmd)) {
            auto *rec = arena.make<parser_subtree_t>();
            if (rec == nullptr)
                return {};
            parser_node_t *kw = keyword(opt.name);
            // An option without a value is a path of one keyword. Its end, like the end of a
            // value, leads on to the next of the subtree node that entered it.
            if (kw != nullptr && opt.has_value)
                kw->next = value(opt.value);
            rec->root = kw;
            rec->id = next_subtree_id++;
            stats->subtrees++;
            // The id noted here is what run_command looks for at the end of the line; optional
            // ones are not noted.
            if (opt.required && action->required_count < 8)
                action->required[action->required_count++] = rec->id;
            out.push_back(rec);
        }
        return out;
    }

    // End of line first (the terminator word then ends the search at
    // once, before any subtree is entered), then one node per option.
    parser_node_t *option_list(const Subtrees &subtrees,
                               CommandAction *action) {
        // Each call makes new list nodes around the same subtree records. Two lists of one command
        // therefore share their loop checks, and an option taken in the first is refused in the
        // second.
        parser_node_t *first = end_of_line(action);
        parser_node_t *last = first;
        for (parser_subtree_t *rec : subtrees) {
            auto *s = node<parser_subtree_node_t>(TYPE_SUBTREE);
            if (s == nullptr || last == nullptr)
                break;
            s->subtree = rec;
            s->loop_check = 1;
            last->alternative = &s->node;
            last = &s->node;
        }
        return first;
    }

    static void continue_at(parser_node_t *list, const parser_node_t *target) {
        // Sets next on the subtree nodes alone; the end-of-line node at the front has nothing
        // behind it.
        for (parser_node_t *n = list; n != nullptr;
             n = const_cast<parser_node_t *>(n->alternative))
            if (n->type == TYPE_SUBTREE)
                n->next = target;
    }

    // The rest of a command after its last keyword.  The list returned is
    // fresh, so the caller may append sibling keywords to it.
    parser_node_t *command_tail(const Command &cmd, int mode) {
        CommandAction *action = action_for(cmd, mode);
        if (action == nullptr)
            return nullptr;
        Subtrees subtrees = option_subtrees(cmd, action);
        parser_node_t *loop = option_list(subtrees, action);
        // The list continues at itself: after any option the end of the line or another option may
        // follow.
        continue_at(loop, loop);
        if (cmd.positional_count == 0) {
            if (subtrees.empty())
                return loop;  // nothing loops back to it: siblings may follow
            // The entry list is a separate copy because level() appends sibling keywords to what
            // is returned. With "show [brief]" and "show version", appending "version" to the loop
            // itself would also accept "show brief version"; on the copy it is possible just
            // directly after "show".
            parser_node_t *entry = option_list(subtrees, action);
            continue_at(entry, loop);
            return entry;
        }
        parser_node_t *first = nullptr;
        parser_node_t *prev = nullptr;
        for (const ArgSpec &arg_spec : positionals(cmd)) {
            parser_node_t *n = value(arg_spec);
            if (n == nullptr)
                return first;
            if (prev != nullptr)
                prev->next = n;
            else
                first = n;
            prev = n;
            if (arg_spec.type == ARG_LINE) {
                // The rest of the line: one more word or the end, repeatedly.
                parser_node_t *more = value(arg_spec);
                parser_node_t *eol = end_of_line(action);
                if (more == nullptr || eol == nullptr)
                    return first;
                // Builds a cycle behind the first word: the end of line, or one more word that
                // leads back to the same choice. For a two-word text the path is n, eol fails,
                // more, eol.
                eol->alternative = more;
                more->next = eol;
                n->next = eol;
                return first;
            }
        }
        // prev is set here, as the case of no positionals returned above. The loop can be used
        // directly, because siblings are appended to the first positional and not to this list.
        prev->next = loop;
        return first;
    }

    // Returns the list of alternatives that may follow trie node `at`: the tail of the command
    // ending there, if any, then one keyword per child in file order. It recurses once per
    // keyword, so the depth is at most 8 below the root. Null for a mode without commands.
    parser_node_t *level(const std::vector<TrieNode> &trie, uint32_t at,
                         int mode) {
        const TrieNode &t = trie[at];
        parser_node_t *first =
            t.command >= 0 ? command_tail(commands[t.command], mode) : nullptr;
        // Finds the end of the tail's own alternatives, so that the child keywords come after its
        // end-of-line and option nodes.
        parser_node_t *last = first;
        while (last != nullptr && last->alternative != nullptr)
            last = const_cast<parser_node_t *>(last->alternative);
        for (uint32_t child = t.first_child; child != 0;
             child = trie[child].next_sibling) {
            parser_node_t *kw = keyword(trie[child].word);
            if (kw == nullptr)
                return first;
            kw->next = level(trie, child, mode);
            if (last != nullptr)
                last->alternative = kw;
            else
                first = kw;
            last = kw;
        }
        return first;
    }

    // Walks down from the root, adding the words that are missing. After "show ip route" (nodes 1
    // to 3), "show version" reuses node 1, appends node 4 and links it as the next sibling of node
    // 2.
    void insert(std::vector<TrieNode> &trie, const Command &cmd,
                int index) const {
        uint32_t at = 0;
        for (std::string_view word : keywords(cmd)) {
            uint32_t found = trie[at].first_child;
            // The first characters are compared before the whole words to pass quickly over most
            // siblings; words are not empty, so word[0] exists.
            while (found != 0 &&
                   (trie[found].word[0] != word[0] || trie[found].word != word))
                found = trie[found].next_sibling;
            if (found == 0) {
                found = static_cast<uint32_t>(trie.size());
                // This may move the vector, so the code below goes through indexes and holds no
                // reference across it.
                trie.push_back(TrieNode{word, -1, 0, 0, 0});
                if (trie[at].last_child != 0)
                    trie[trie[at].last_child].next_sibling = found;
                else
                    trie[at].first_child = found;
                trie[at].last_child = found;
            }
            at = found;
        }
        // A later command with the same keywords replaces the earlier one in this mode, whether
        // either came from the mode itself or from "any".
        trie[at].command = index;
    }
};

// Until load() succeeds the roots are null.
Grammar::Grammar() : impl_(new Impl) { memset(trees_, 0, sizeof trees_); }

// Frees the arena and with it every node, string and action, so trees obtained from tree() end
// here.
Grammar::~Grammar() { delete impl_; }

bool Grammar::load(const char *text, size_t length, bool exact_values) {
    impl_->exact_values = exact_values;
    impl_->trees = trees_;
    impl_->stats = &stats_;
    impl_->commands.reserve(1024);
    // The words of the stored commands are views into text, which must stay unchanged until load()
    // returns. The nodes hold copies and do not need it afterwards.
    std::string_view all(text, length);
    size_t pos = 0;
    int line_no = 0;
    while (pos < all.size()) {
        // A last line without a newline ends at the end of the text; pos then becomes size + 1,
        // which also ends the loop.
        size_t nl = all.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = all.size();
        std::string_view line = all.substr(pos, nl - pos);
        pos = nl + 1;
        line_no++;
        if (std::all_of(line.begin(), line.end(), is_blank))
            continue;
        // Fresh for each line, because parse_command appends to the lists and leaves enters at -1
        // when there is no arrow.
        ParsedLine cmd;
        std::string why;
        if (!parse_command(line, &cmd, &why)) {
            error_ = "line " + std::to_string(line_no) + ": " + why;
            return false;
        }
        impl_->add(cmd);
    }
    stats_.commands = static_cast<int>(impl_->commands.size());
    std::vector<TrieNode> trie;
    trie.reserve(4096);
    for (int mode = 0; mode < MODE_COUNT; mode++) {
        // Starts each mode with just the root at index 0, which is why 0 can mean "no link" in the
        // nodes. The vector keeps its capacity from mode to mode.
        trie.assign(1, TrieNode{std::string_view(), -1, 0, 0, 0});
        for (size_t i = 0; i < impl_->commands.size(); i++) {
            int m = impl_->commands[i].mode;
            if (m == mode || m == kAnyMode)
                impl_->insert(trie, impl_->commands[i], static_cast<int>(i));
        }
        trees_[mode].root = impl_->level(trie, 0, mode);
        trees_[mode].ops = kOps;
    }
    stats_.arena_bytes = impl_->arena.bytes();
    return true;
}

bool read_file(const char *path, std::string *text) {
    FILE *f = fopen(path, "rb");
    if (f == nullptr)
        return false;
    char buf[65536];
    size_t n;
    // Cleared after the file has been opened, so a failed open leaves text as it was; a read error
    // can leave part of the file in it.
    text->clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text->append(buf, n);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart and has
    // to be asked before fclose.
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

}  // namespace bench
