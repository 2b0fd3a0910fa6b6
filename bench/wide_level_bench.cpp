// Costs of completion, listing and nested descents, as Google Benchmark
// cases (thread CPU time, output to null hooks):
//   - wide levels of 100, 1,000 and 10,000 keywords sharing long prefixes,
//     chained sorted, shuffled or reversed: what '?' costs (the sorted help
//     of the level, the listing of a partial word), what TAB costs (a
//     unique word; an ambiguous one, whose choices are printed) and what
//     matching one word costs per sibling;
//   - a results-mode parse that descends through nested subtrees.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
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

// A level of n keywords (n a multiple of 100) sharing long prefixes: ten
// stems, nine of them starting with 'a', ten suffixes after a dash and a
// number: access-group0 ... backup-rule99.  The nodes are chained in the
// order asked for: sorted by byte value, shuffled (fixed seed) or
// reversed.
enum class Order { kSorted, kShuffled, kReversed };

class WideLevel {
public:
    WideLevel(size_t n, Order order) {
        static const char *const stems[] = {
            "access", "accounting", "address",   "aging", "alarm",
            "allow",  "append",     "attribute", "auto",  "backup"};
        static const char *const suffixes[] = {"group", "list", "map",  "mode",
                                               "name",  "peer", "pool", "port",
                                               "rate",  "rule"};
        for (const char *stem : stems)
            for (const char *suffix : suffixes)
                for (size_t k = 0; k < n / 100; k++)
                    texts_.push_back(std::string(stem) + "-" + suffix +
                                     std::to_string(k));
        std::sort(texts_.begin(), texts_.end());
        if (order == Order::kShuffled)
            std::shuffle(texts_.begin(), texts_.end(), std::mt19937(7));
        else if (order == Order::kReversed)
            std::reverse(texts_.begin(), texts_.end());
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

const WideLevel &wide(size_t n, Order order) {
    static std::map<std::pair<size_t, Order>, std::unique_ptr<WideLevel>>
        levels;
    auto &level = levels[{n, order}];
    if (!level)
        level = std::make_unique<WideLevel>(n, order);
    return *level;
}

// The match-only parse that completion and listing start with: the words
// up to and including the last one.
void parse_up_to_last_word(const char *line, Context *c) {
    parser_convert_to_words(line, &c->ctx);
    parser_parse_words(&c->ctx, 1, c->ctx.word_count - 1);
}

// The completion key on a one-row editor whose line is `text` with the
// cursor at its end: the editor's own handling, output to the null hooks.
struct TabKey {
    editor_config_t editor{};
    char line[128] = {};
    TabKey() {
        editor_init_config(&editor);
        editor.line = line;
        editor.line_max = sizeof line - 1;
    }
    int press(Context *c, const char *text) {
        snprintf(line, sizeof line, "%s", text);
        editor.line_len = static_cast<int32_t>(strlen(line));
        editor.cursor = editor.line_len;
        return editor_handle_expansion(&c->ctx, &editor, 0);
    }
};

// The wide-level cases, one per operation, level width and order.
struct WideCase {
    const char *name;
    void (*run)(benchmark::State &state, const parser_tree_t *tree);
};

const WideCase kWideCases[] = {
    // '?' after a complete word (here: on an empty line): the sorted help
    // of the whole level, printed.
    {"help_of_level",
     [](benchmark::State &state, const parser_tree_t *tree) {
         Context c(tree);
         parser_parse_string("", &c.ctx, 1);
         for (auto _ : state)
             parser_display_help_for_level(c.ctx.stop_level, &c.ctx);
     }},
    // '?' on the partial word `a`: the sorted listing of the 90% of the
    // level that accepts it, printed.
    {"list_a",
     [](benchmark::State &state, const parser_tree_t *tree) {
         Context c(tree);
         parse_up_to_last_word("a", &c);
         int listed = 0;
         for (auto _ : state)
             listed = parser_display_expansions(c.ctx.word, c.ctx.stop_level,
                                                &c.ctx, 0);
         state.counters["listed"] = listed;
     }},
    // TAB on the ambiguous word `a`: the message, the choices printed,
    // then the longest common completion.
    {"tab_ambiguous_a",
     [](benchmark::State &state, const parser_tree_t *tree) {
         Context c(tree);
         TabKey tab;
         for (auto _ : state)
             benchmark::DoNotOptimize(tab.press(&c, "a"));
     }},
    // TAB on a word that only one keyword completes, typed in full.
    {"tab_unique",
     [](benchmark::State &state, const parser_tree_t *tree) {
         Context c(tree);
         TabKey tab;
         for (auto _ : state)
             benchmark::DoNotOptimize(tab.press(&c, "address-port0"));
     }},
    // A results-mode parse of a line whose one word no keyword takes: every
    // sibling is probed, so the time per sibling is the matching cost.
    {"parse_no_match",
     [](benchmark::State &state, const parser_tree_t *tree) {
         Context c(tree);
         for (auto _ : state)
             benchmark::DoNotOptimize(
                 parser_parse_string("address-pork0", &c.ctx, 0));
         state.counters["per_sibling"] = benchmark::Counter(
             static_cast<double>(state.iterations()) *
                 static_cast<double>(state.range(0)),
             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
     }},
    // The same on the grammar declared unchanging: the keyword index
    // (built by the first parse) leaves no sibling to probe.
    {"parse_no_match_declared",
     [](benchmark::State &state, const parser_tree_t *tree) {
         Context c(tree);
         parser_index_tree(tree, 1);
         parser_parse_string("address-pork0", &c.ctx, 0);
         for (auto _ : state)
             benchmark::DoNotOptimize(
                 parser_parse_string("address-pork0", &c.ctx, 0));
         parser_index_tree(tree, 0);
     }},
};

void register_wide_cases() {
    static const std::pair<Order, const char *> orders[] = {
        {Order::kSorted, "sorted"},
        {Order::kShuffled, "shuffled"},
        {Order::kReversed, "reversed"}};
    for (const WideCase &wc : kWideCases)
        for (const auto &[order, order_name] : orders)
            for (int n : {100, 1000, 10000}) {
                std::string name =
                    std::string("wide/") + wc.name + "/" + order_name;
                auto run = wc.run;
                Order o = order;
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [run, o](benchmark::State &state) {
                        NullIo io;
                        run(state, wide(static_cast<size_t>(state.range(0)), o)
                                       .tree());
                    })
                    ->Arg(n)
                    ->Unit(benchmark::kMicrosecond);
            }
}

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

int main(int argc, char **argv) {
    register_wide_cases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
