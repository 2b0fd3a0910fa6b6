// Loads the router-like replay grammar (the text format of
// bench/gen_workload.py) into cliparse node records: one
// tree per mode, built in an arena owned by the Grammar.
#ifndef CLIPARSE_BENCH_GRAMMAR_LOADER_H
#define CLIPARSE_BENCH_GRAMMAR_LOADER_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "cliparse.h"

namespace bench {

enum Mode {
    MODE_EXEC,
    MODE_CONFIG,
    MODE_IF,
    MODE_BGP,
    MODE_OSPF,
    MODE_VLAN,
    MODE_LINE,
    MODE_COUNT
};

// Rows of the operations table the loaded trees share.  Types 1 and 4 are
// left empty: the engine gives those numbers a meaning of its own.
enum NodeType : uint32_t {
    TYPE_STRING = 2,
    TYPE_BOOLEAN = 3,
    TYPE_END_OF_LINE = 5,
    TYPE_UNSIGNED = 6,
    TYPE_SIGNED = 7,
    TYPE_IPADDRESS = 8,
    TYPE_KEYWORD = PARSER_NODE_KEYWORD,
    TYPE_MASK = 10,
    TYPE_ETHADDRESS = 11,
    TYPE_SUBTREE = 12,
    TYPE_DOTTED_QUAD = 13,
    TYPE_ON_OFF = 14,
    TYPE_COUNT
};

// The client node type of a contiguous netmask: the library's ipmask
// screening and conversion, refusing masks whose set bits have a gap.
extern const parser_node_ops_t contiguous_mask_ops;

// Counters of the last load, for the report.
struct GrammarStats {
    int commands = 0;  // command lines of the file, builtins included
    int nodes = 0;     // node records built, over all mode trees
    int subtrees = 0;  // option subtree records
    size_t arena_bytes = 0;
};

// A loaded grammar.  Commands that enter a mode switch the context's tree
// in their end-of-line action; commands the replay must reject although
// every word matched (a required keyword missing) set missing_required.
class Grammar {
public:
    Grammar();
    ~Grammar();
    Grammar(const Grammar &) = delete;
    Grammar &operator=(const Grammar &) = delete;

    // Parses the text and builds the trees; false with a message in
    // error() when the text is malformed.  With exact_values, <ipv4> takes
    // only four dotted octets and <onoff> only the two whole words, as the
    // grammar's format defines them; otherwise the library's own ipaddress
    // node (one to four octets, text after a fourth dot ignored) and
    // boolean node (abbreviations accepted) serve.
    bool load(const char *text, size_t length, bool exact_values = false);
    const std::string &error() const { return error_; }

    const parser_tree_t *tree(Mode mode) const { return &trees_[mode]; }
    const GrammarStats &stats() const { return stats_; }

    // Set by an action when the command lacked a required keyword; the
    // replay clears it before each line.
    static int missing_required;

private:
    struct Impl;
    Impl *impl_;
    parser_tree_t trees_[MODE_COUNT];
    GrammarStats stats_;
    std::string error_;
};

// Reads a whole file into text; false when it cannot be read.
bool read_file(const char *path, std::string *text);

}  // namespace bench

#endif
