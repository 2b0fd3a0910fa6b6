// The benchmark's replay grammar three ways: built by the benchmark's own
// loader from the workload's grammar.txt, compiled by cliparse-gen from its
// conversion to the language (replay.cli), and loaded from that file at run
// time.  Every line of the workload must end the same way in all three
// (status, where the parse stopped, a missing required option, the mode it
// leaves), with the library's lenient value nodes and with the exact client
// types (-x); with the exact types, as lines.txt.expect says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiled_grammar.h"
#include "grammar_loader.h"
#include "grammar_support.h"
#include "replay_types.h"

namespace {

const std::string kReplay = REPLAY_DIR;  // grammar.txt, lines.txt
const std::string kCli = REPLAY_CLI;     // its conversions

const parser_tree_t *loaded_trees[bench::MODE_COUNT];

void loaded_command(parser_config_t *context, parser_results_t *results,
                    void *arg) {
    bench::run_converted_command(
        context, results, reinterpret_cast<uintptr_t>(arg), loaded_trees);
}

const cliparse_symbol_t kSymbols[] = {
    CLIPARSE_ACTION("bench_command", loaded_command),
    CLIPARSE_PARSE_OPERATION("bench_parse_contiguous_mask",
                             bench_parse_contiguous_mask),
    CLIPARSE_PARSE_OPERATION("bench_parse_dotted_quad",
                             bench_parse_dotted_quad),
    CLIPARSE_PARSE_OPERATION("bench_parse_on_off", bench_parse_on_off),
};

int null_putchar(int c) { return c & 0xff; }
int null_vprintf(const char *, va_list) { return 0; }

// Where one line ends: status, stop index, missing option, mode after, and
// what that means in the workload's terms.
struct End {
    int status, stop, missing, mode;
    bench::Outcome outcome;
    bool operator==(const End &o) const {
        return status == o.status && stop == o.stop && missing == o.missing &&
               mode == o.mode && outcome == o.outcome;
    }
};

// Replays the lines from exec mode; `trees` are the grammar's modes.
std::vector<End> replay(const std::vector<std::string> &lines,
                        const parser_tree_t *const *trees) {
    static parser_config_t ctx;
    static char buffer[1024];
    parser_init_config(&ctx);
    ctx.buffer = buffer;
    ctx.buffer_size = sizeof buffer;
    ctx.level = 15;
    ctx.tree = trees[bench::MODE_EXEC];
    std::vector<End> ends;
    for (const std::string &line : lines) {
        bench::Grammar::missing_required = 0;
        int status = parser_parse_string(line.c_str(), &ctx, 0);
        int mode = 0;
        while (mode < bench::MODE_COUNT && trees[mode] != ctx.tree)
            mode++;
        ends.push_back(End{status, ctx.stop_index,
                           bench::Grammar::missing_required, mode,
                           bench::classify(ctx, status)});
    }
    return ends;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

class ReplayGrammar : public ::testing::TestWithParam<bool> {};

TEST_P(ReplayGrammar, ThreeBuildsEndEveryLineAlike) {
    bool exact = GetParam();
    std::string text, lines_text, expect_text;
    ASSERT_TRUE(
        bench::read_file((kReplay + "/grammar.txt").c_str(), &text) &&
        bench::read_file((kReplay + "/lines.txt").c_str(), &lines_text) &&
        bench::read_file((kReplay + "/lines.txt.expect").c_str(), &expect_text))
        << "the replay workload is not in " << kReplay;
    std::vector<std::string> lines = lines_of(lines_text);
    std::vector<std::string> expect = lines_of(expect_text);
    ASSERT_EQ(lines.size(), expect.size());
    parser_io_vector_t io = {nullptr, null_putchar, null_vprintf};
    parser_io_vector_set(&io);

    bench::Grammar hand;
    ASSERT_TRUE(hand.load(text.data(), text.size(), exact)) << hand.error();
    const parser_tree_t *hand_trees[bench::MODE_COUNT];
    const parser_tree_t *compiled[bench::MODE_COUNT];
    for (int m = 0; m < bench::MODE_COUNT; m++) {
        hand_trees[m] = hand.tree(static_cast<bench::Mode>(m));
        compiled[m] = bench::compiled_tree(exact, static_cast<bench::Mode>(m));
    }
    gtest_grammar::Loaded loaded;
    std::string cli = kCli + (exact ? "/replay_exact.cli" : "/replay.cli");
    loaded.grammar = cliparse_grammar_load(cli.c_str(), nullptr, 0, kSymbols,
                                           sizeof kSymbols / sizeof kSymbols[0],
                                           gtest_grammar::collect, &loaded);
    ASSERT_NE(loaded.grammar, nullptr) << loaded.all();
    static const char *const kModes[] = {"exec", "config", "if",  "bgp",
                                         "ospf", "vlan",   "line"};
    for (int m = 0; m < bench::MODE_COUNT; m++)
        loaded_trees[m] = cliparse_grammar_tree(loaded.grammar, kModes[m]);

    std::vector<End> want = replay(lines, hand_trees);
    std::vector<End> from_compiled = replay(lines, compiled);
    std::vector<End> from_loaded = replay(lines, loaded_trees);
    parser_io_vector_set(nullptr);
    for (size_t i = 0; i < lines.size(); i++) {
        ASSERT_TRUE(want[i] == from_compiled[i])
            << "compiled, line " << i + 1 << ": " << lines[i];
        ASSERT_TRUE(want[i] == from_loaded[i])
            << "loaded, line " << i + 1 << ": " << lines[i];
        // The library's lenient nodes take more than the format allows
        // (one to three octets, abbreviations of on and off).
        if (exact) {
            ASSERT_STREQ(bench::kOutcomeNames[want[i].outcome],
                         expect[i].c_str())
                << "line " << i + 1 << ": " << lines[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ReplayGrammar, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return i.param ? "Exact" : "Lenient";
                         });

}  // namespace
