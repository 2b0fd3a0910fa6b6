// Costs of completion, listing and nested descents, as Google Benchmark
// cases:
//   - a wide level of 1,000 keywords sharing long prefixes: what TAB costs
//     (match-only parse up to the word, counting, maximal expansion) and
//     what '?' costs (the sorted listing of the matching keywords);
//   - a results-mode parse that descends through nested subtrees.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cliparse.h"

namespace {

enum : uint32_t {
    T_STRING = 2,
    T_EOL = 5,
    T_KEYWORD = PARSER_NODE_KEYWORD,
    T_SUBTREE = 12,
    T_COUNT
};

const parser_node_ops_t kOps[T_COUNT] = {
    {}, {}, PARSER_NODE_OPS(string),  {}, {}, PARSER_NODE_OPS(end_of_line), {},
    {}, {}, PARSER_NODE_OPS(keyword), {}, {}, PARSER_NODE_OPS(subtree)};

int null_putchar(int c) { return c & 0xff; }
int null_vprintf(const char *, va_list) { return 0; }
int null_getchar() { return -1; }

// Installs the null I/O hooks for one benchmark case.
struct NullIo {
    NullIo() {
        parser_io_vector_t io = {null_getchar, null_putchar, null_vprintf};
        parser_io_vector_set(&io);
    }
    ~NullIo() { parser_io_vector_set(nullptr); }
};

struct Context {
    parser_config_t ctx;
    char buffer[512];
    explicit Context(const parser_tree_t *tree) {
        memset(&ctx, 0, sizeof ctx);
        parser_init_config(&ctx);
        ctx.buffer = buffer;
        ctx.buffer_size = sizeof buffer;
        ctx.level = 15;
        ctx.tree = tree;
    }
};

// 1,000 keywords: ten stems sharing their first letters, ten suffixes
// after a dash, one digit: access-group0 ... backup-rule9.
class WideLevel {
public:
    WideLevel() {
        static const char *const stems[] = {
            "access", "accounting", "address",   "aging", "alarm",
            "allow",  "append",     "attribute", "auto",  "backup"};
        static const char *const suffixes[] = {"group", "list", "map",  "mode",
                                               "name",  "peer", "pool", "port",
                                               "rate",  "rule"};
        for (const char *stem : stems)
            for (const char *suffix : suffixes)
                for (int digit = 0; digit < 10; digit++)
                    texts_.push_back(std::string(stem) + "-" + suffix +
                                     static_cast<char>('0' + digit));
        eol_.node.type = T_EOL;
        nodes_.resize(texts_.size());
        for (size_t i = 0; i < texts_.size(); i++) {
            parser_keyword_node_t &k = nodes_[i];
            memset(&k, 0, sizeof k);
            k.node.type = T_KEYWORD;
            k.node.next = &eol_.node;
            k.node.alternative =
                i + 1 < texts_.size() ? &nodes_[i + 1].node : nullptr;
            k.node.help = "keyword of the wide level";
            k.keyword = texts_[i].c_str();
            k.ignore_case = 1;
        }
        tree_.root = &nodes_[0].node;
        tree_.ops = kOps;
    }
    const parser_tree_t *tree() const { return &tree_; }

private:
    std::vector<std::string> texts_;
    std::vector<parser_keyword_node_t> nodes_;
    parser_end_of_line_node_t eol_{};
    parser_tree_t tree_{};
};

const WideLevel &wide() {
    static WideLevel level;
    return level;
}

// What the completion key does for the last word of a line: a match-only
// parse of the words before it, then counting and, with several matches,
// the longest common completion.
void BM_TabOnWideLevel(benchmark::State &state, const char *line) {
    NullIo io;
    Context c(wide().tree());
    char common[80];
    for (auto _ : state) {
        parser_convert_to_words(line, &c.ctx);
        parser_parse_words(&c.ctx, 1, c.ctx.word_count - 1);
        int none, match, possible;
        const parser_node_t *single = parser_count_expansions(
            c.ctx.word, c.ctx.stop_level, &c.ctx, &none, &match, &possible);
        const char *text = nullptr;
        if (single != nullptr) {
            int kind;
            text = parser_expand_node(c.ctx.word, single, &c.ctx, &kind);
        } else if (match > 1) {
            text = parser_expand_maximal(c.ctx.word, c.ctx.stop_level, &c.ctx,
                                         common, sizeof common);
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK_CAPTURE(BM_TabOnWideLevel, unique, "address-port7");
BENCHMARK_CAPTURE(BM_TabOnWideLevel, hundred_candidates, "acco");
BENCHMARK_CAPTURE(BM_TabOnWideLevel, ten_candidates, "backup-ra");

// What the help key costs on a partial word: the sorted listing of every
// keyword that accepts it, printed to a null hook.
void BM_ListWideLevel(benchmark::State &state, const char *line) {
    NullIo io;
    Context c(wide().tree());
    parser_convert_to_words(line, &c.ctx);
    parser_parse_words(&c.ctx, 1, c.ctx.word_count - 1);
    int listed = 0;
    for (auto _ : state) {
        listed =
            parser_display_expansions(c.ctx.word, c.ctx.stop_level, &c.ctx, 0);
        benchmark::DoNotOptimize(listed);
    }
    state.counters["listed"] = listed;
}
BENCHMARK_CAPTURE(BM_ListWideLevel, nine_hundred, "a");
BENCHMARK_CAPTURE(BM_ListWideLevel, hundred, "acco");

// What the help key costs after a complete word (here: on an empty line):
// the sorted help of the whole level.
void BM_HelpForWideLevel(benchmark::State &state) {
    NullIo io;
    Context c(wide().tree());
    parser_parse_string("", &c.ctx, 1);
    for (auto _ : state)
        parser_display_help_for_level(c.ctx.stop_level, &c.ctx);
}
BENCHMARK(BM_HelpForWideLevel);

// A chain of subtrees nested `depth` deep around one keyword; the line is
// that keyword followed by a word, parsed with results (one results block
// per level) or match-only.
class NestedSubtrees {
public:
    explicit NestedSubtrees(int depth)
        : subtrees_(static_cast<size_t>(depth)),
          nodes_(static_cast<size_t>(depth)) {
        eol_.node.type = T_EOL;
        word_.type = T_STRING;
        word_.next = &eol_.node;
        memset(&leaf_, 0, sizeof leaf_);
        leaf_.node.type = T_KEYWORD;
        leaf_.keyword = "interface";
        leaf_.ignore_case = 1;
        const parser_node_t *inner = &leaf_.node;
        for (size_t i = 0; i < nodes_.size(); i++) {
            subtrees_[i].root = inner;
            subtrees_[i].id = static_cast<int32_t>(i + 1);
            parser_subtree_node_t &s = nodes_[i];
            memset(&s, 0, sizeof s);
            s.node.type = T_SUBTREE;
            s.subtree = &subtrees_[i];
            inner = &s.node;
        }
        // Only the outermost subtree continues; the inner ones end so that
        // the driver pops every level after the keyword.
        nodes_.back().node.next = &word_;
        tree_.root = inner;
        tree_.ops = kOps;
    }
    const parser_tree_t *tree() const { return &tree_; }

private:
    std::vector<parser_subtree_t> subtrees_;
    std::vector<parser_subtree_node_t> nodes_;
    parser_keyword_node_t leaf_;
    parser_node_t word_{};
    parser_end_of_line_node_t eol_{};
    parser_tree_t tree_{};
};

void BM_NestedSubtreeParse(benchmark::State &state) {
    NullIo io;
    NestedSubtrees tree(static_cast<int>(state.range(0)));
    Context c(tree.tree());
    int match_only = static_cast<int>(state.range(1));
    int status = 0;
    for (auto _ : state) {
        status = parser_parse_string("int eth0", &c.ctx, match_only);
        benchmark::DoNotOptimize(status);
    }
    if (status != (match_only ? PARSER_INCOMPLETE : PARSER_SUCCESS))
        state.SkipWithError("the nested line was not accepted");
}
BENCHMARK(BM_NestedSubtreeParse)
    ->ArgNames({"depth", "match_only"})
    ->ArgsProduct({{1, 4, 9}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
