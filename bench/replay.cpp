// Replays a device configuration through the parser:
//
//   replay GRAMMAR LINES [-n N] [-r REPEAT] [-v] [-x] [-g]
//
// Loads GRAMMAR (one tree per mode), parses every line of LINES in the
// results mode starting in exec mode, compares each outcome with
// LINES.expect and prints throughput, heap calls per line and the
// grammar's load time.  -n replays only the first N lines, -r repeats the
// replay, -v lists every mismatch instead of the first ten, -x builds
// <ipv4> and <onoff> as exact client types instead of the library's
// lenient nodes, -g replays the grammar compiled by cliparse-gen from the
// build's conversion of the workload's grammar (replay.cli, replay_exact.cli
// with -x) instead of the loaded one.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cliparse.h"
#include "compiled_grammar.h"
#include "grammar_loader.h"
#include "heap_count.h"
#include "replay_types.h"

namespace {

using bench::classify;
using bench::kOutcomeNames;
using bench::OUT_COUNT;
using bench::OUT_NONE;
using bench::OUT_OK;
using bench::Outcome;
using bench::outcome_named;

struct Options {
    const char *grammar = nullptr;
    const char *lines = nullptr;
    // Negative means no limit; 0 is a real limit and gives an empty workload.
    long limit = -1;
    long repeat = 1;
    bool verbose = false;
    bool exact_values = false;
    bool plain = false;  // -p: the grammar not declared, every list walked
    bool compiled = false;
};

// The two file names are positional, so options are read from argv[3] on. A "-n" or "-r" given
// last has no value to take, matches no branch and makes the whole command line invalid.
bool parse_options(int argc, char **argv, Options *o) {
    if (argc < 3)
        return false;
    o->grammar = argv[1];
    o->lines = argv[2];
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-n") == 0 && i + 1 < argc)
            o->limit = atol(argv[++i]);
        else if (strcmp(argv[i], "-r") == 0 && i + 1 < argc)
            o->repeat = atol(argv[++i]);
        else if (strcmp(argv[i], "-v") == 0)
            o->verbose = true;
        else if (strcmp(argv[i], "-x") == 0)
            o->exact_values = true;
        else if (strcmp(argv[i], "-p") == 0)
            o->plain = true;
        else if (strcmp(argv[i], "-g") == 0)
            o->compiled = true;
        else
            return false;
    }
    // atol yields 0 for text that is not a number, so "-r abc" is refused here along with zero and
    // negative counts.
    return o->repeat > 0;
}

// Seconds on the monotonic clock: only the difference of two calls means anything, and setting the
// system time does not disturb it.
double now() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) +
           static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Median time of loading the grammar again, once the process is warm:
// reading the file and building every tree, as the first load did.
double warm_load_time(const char *path, bool exact_values, int times) {
    std::vector<double> t;
    for (int i = 0; i < times; i++) {
        // The clock starts before the text and grammar exist and is read while both are still
        // alive, so freeing them is left out of the sample.
        double t0 = now();
        std::string text;
        bench::Grammar g;
        if (!bench::read_file(path, &text) ||
            !g.load(text.data(), text.size(), exact_values))
            return -1;
        t.push_back(now() - t0);
    }
    std::sort(t.begin(), t.end());
    // With 21 samples this is t[10], the eleventh in order. At least one sample is required, since
    // an empty vector has no element 0.
    return t[t.size() / 2];
}

// The lines to replay (NUL-separated in one buffer) and their expected
// outcomes.
struct Workload {
    std::string text;
    // Offsets into text rather than pointers, so they stay valid if the string moves its storage.
    std::vector<size_t> starts;
    // Parallel to starts: entry i belongs to line i, and OUT_NONE marks a line with nothing to
    // compare against.
    std::vector<Outcome> expected;
    long words = 0;
    size_t longest = 0;

    const char *line(size_t i) const { return text.c_str() + starts[i]; }
    size_t size() const { return starts.size(); }
};

// Words as blank-separated runs, the way the workload's statistics count
// them (a quoted stretch with blanks counts as several).
long count_words(const char *s) {
    // Blanks are skipped before the end is tested, so trailing ones add nothing: "show  ip " gives
    // 2. A tab does not separate words.
    long n = 0;
    while (*s != '\0') {
        while (*s == ' ')
            s++;
        if (*s != '\0')
            n++;
        while (*s != '\0' && *s != ' ')
            s++;
    }
    return n;
}

// Fails only when LINES cannot be read. Without a readable .expect file the replay still runs,
// with OUT_NONE expected for each line.
bool load_workload(const Options &o, Workload *w) {
    std::string all, expect;
    if (!bench::read_file(o.lines, &all))
        return false;
    std::string expect_path = std::string(o.lines) + ".expect";
    bool have_expect = bench::read_file(expect_path.c_str(), &expect);
    // Each newline becomes a NUL, so the copy is as long as the file, plus one byte if the last
    // line has no newline: "a\nb" takes 4 bytes.
    w->text.reserve(all.size() + 1);
    size_t pos = 0, epos = 0;
    // A final newline does not produce an extra empty line, but a blank line in the middle counts
    // as a line and uses up its own line of the .expect file.
    while (pos < all.size() &&
           (o.limit < 0 || static_cast<long>(w->size()) < o.limit)) {
        size_t nl = all.find('\n', pos);
        if (nl == std::string::npos)
            nl = all.size();
        w->starts.push_back(w->text.size());
        w->text.append(all, pos, nl - pos);
        w->text.push_back('\0');
        w->longest = std::max(w->longest, nl - pos);
        w->words += count_words(w->line(w->size() - 1));
        pos = nl + 1;
        Outcome e = OUT_NONE;
        // Lines and outcomes are paired by position alone. If the .expect file is shorter, the
        // remaining lines keep OUT_NONE.
        if (have_expect && epos < expect.size()) {
            size_t enl = expect.find('\n', epos);
            if (enl == std::string::npos)
                enl = expect.size();
            e = outcome_named(expect.substr(epos, enl - epos).c_str());
            epos = enl + 1;
        }
        w->expected.push_back(e);
    }
    return true;
}

// Output goes nowhere: the replay measures parsing, not a terminal.
int null_putchar(int c) { return c & 0xff; }
int null_vprintf(const char *, va_list) { return 0; }
int null_getchar() { return -1; }

// Totals over all passes, except mismatches and confusion, which main fills from the first pass
// only.
struct Tally {
    long outcomes[OUT_COUNT] = {};
    long mismatches = 0;
    long confusion[OUT_COUNT][OUT_COUNT] =
        {};  // [expected][got], mismatches only
    long mode_changes = 0;
    long lines_with_descent = 0;
    unsigned long allocs_without_descent =
        0;  // heap calls of lines that kept no subtree
    long lines_allocating_without_descent = 0;
};

// Reads the status, stop position and word that the last parse left in ctx, so it has to run
// before the next line is parsed. The index counts from 0 and is printed from 1.
void report_mismatch(long index, Outcome expected, Outcome got,
                     const char *line, const parser_config_t &ctx) {
    fprintf(stderr,
            "mismatch line %ld: expected %s, got %s (status %d at word %d "
            "'%s'): %s\n",
            index + 1, kOutcomeNames[expected], kOutcomeNames[got], ctx.status,
            ctx.stop_index, ctx.word != nullptr ? ctx.word : "", line);
}

}  // namespace

// Exits with 2 on bad usage or when the grammar or the lines cannot be loaded. Mismatches are
// printed but leave the exit status at 0.
int main(int argc, char **argv) {
    Options opt;
    if (!parse_options(argc, argv, &opt)) {
        fprintf(stderr,
                "usage: %s GRAMMAR LINES [-n N] [-r REPEAT] [-v] [-x] [-g]\n",
                argv[0]);
        return 2;
    }

    // The load time covers reading the file as well as building the trees. GRAMMAR is loaded even
    // with -g, because the statistics printed at the end come from it.
    double t0 = now();
    std::string grammar_text;
    bench::Grammar grammar;
    if (!bench::read_file(opt.grammar, &grammar_text)) {
        perror(opt.grammar);
        return 2;
    }
    if (!grammar.load(grammar_text.data(), grammar_text.size(),
                      opt.exact_values)) {
        fprintf(stderr, "%s: %s\n", opt.grammar, grammar.error().c_str());
        return 2;
    }
    double t_load = now() - t0;

    Workload work;
    if (!load_workload(opt, &work)) {
        perror(opt.lines);
        return 2;
    }

    parser_init();
    parser_io_vector_t io = {null_getchar, null_putchar, null_vprintf};
    parser_io_vector_set(&io);
    static parser_config_t ctx;
    parser_init_config(&ctx);
    // Sized once from the longest line, so the vector does not grow inside the timed loop.
    std::vector<char> buffer(work.longest + 64);
    ctx.buffer = buffer.data();
    ctx.buffer_size = static_cast<uint32_t>(buffer.size());
    ctx.level = 15;

    Tally tally;
    const parser_tree_t *exec =
        opt.compiled ? bench::compiled_tree(opt.exact_values, bench::MODE_EXEC)
                     : grammar.tree(bench::MODE_EXEC);
    // Each mode's tree is declared, not just exec's, because commands move ctx.tree from mode to
    // mode during a pass. The trees declared must be the ones replayed, hence the same choice on
    // opt.compiled as above.
    for (int m = 0; m < bench::MODE_COUNT && !opt.plain; m++) {
        auto mode = static_cast<bench::Mode>(m);
        parser_index_tree(opt.compiled
                              ? bench::compiled_tree(opt.exact_values, mode)
                              : grammar.tree(mode),
                          1);
    }
    // Counting starts after the grammar, workload and buffer are built, so their allocations stay
    // out of the per-line figures.
    heap_count_start();
    double t1 = now();
    for (long r = 0; r < opt.repeat; r++) {
        // A pass can end in another mode, so each one restarts in exec. Within a pass the tree is
        // deliberately not reset: a command that enters a mode decides how the following lines are
        // parsed.
        ctx.tree = exec;
        for (size_t i = 0; i < work.size(); i++) {
            const parser_tree_t *before = ctx.tree;
            unsigned long allocs_before = heap_count_read().allocations;
            // run_converted_command sets this flag but does not clear it. Without the reset, one
            // command lacking a required option would turn each later success into OUT_INCOMPLETE.
            bench::Grammar::missing_required = 0;
            int status = parser_parse_string(work.line(i), &ctx, 0);
            // Must follow the parse directly, as it reads the flag and the stop position that the
            // next parse replaces.
            Outcome got = classify(ctx, status);
            unsigned long allocs =
                heap_count_read().allocations - allocs_before;
            tally.outcomes[got]++;
            // Compares trees, so a command that enters the mode already active is not counted.
            if (ctx.tree != before)
                tally.mode_changes++;
            if (ctx.breadcrumbs != nullptr && ctx.breadcrumbs->count > 0) {
                tally.lines_with_descent++;
            } else {
                tally.allocs_without_descent += allocs;
                if (allocs > 0)
                    tally.lines_allocating_without_descent++;
            }
            Outcome want = work.expected[i];
            // Later passes repeat the same lines, so comparing only the first keeps the mismatch
            // count per file whatever -r says.
            if (r == 0 && want != OUT_NONE && want != got) {
                // The count is raised after this test, so values 0 to 9 let ten reports through.
                if (opt.verbose || tally.mismatches < 10)
                    report_mismatch(static_cast<long>(i), want, got,
                                    work.line(i), ctx);
                tally.mismatches++;
                tally.confusion[want][got]++;
            }
        }
    }
    double dt = now() - t1;
    heap_count_stop();
    // Taken after counting stops and before the report, whose warm_load_time call loads the
    // grammar 21 more times.
    heap_counts_t heap = heap_count_read();

    const bench::GrammarStats &gs = grammar.stats();
    double lines =
        static_cast<double>(work.size()) * static_cast<double>(opt.repeat);
    printf(
        "grammar: %d commands, %d nodes, %d option subtrees, %zu arena bytes, "
        "load %.3f ms "
        "(warm: %.3f ms)\n",
        gs.commands, gs.nodes, gs.subtrees, gs.arena_bytes, t_load * 1e3,
        warm_load_time(opt.grammar, opt.exact_values, 21) * 1e3);
    if (opt.compiled)
        printf(
            "replayed the grammar compiled from %s (static tables, no load)\n",
            opt.exact_values ? "replay_exact.cli" : "replay.cli");
    // The ok and error figures add up all passes, while the word and mismatch counts are for a
    // single one.
    printf(
        "replayed %zu lines x %ld (%ld words/pass): ok %ld, error %ld, "
        "mismatches vs expect %ld\n",
        work.size(), opt.repeat, work.words, tally.outcomes[OUT_OK],
        static_cast<long>(lines) - tally.outcomes[OUT_OK], tally.mismatches);
    printf("outcomes:");
    // classify has no path that returns OUT_NONE, so the loop stops before it.
    for (int i = 0; i < OUT_NONE; i++)
        printf(" %s %ld", kOutcomeNames[i], tally.outcomes[i]);
    printf("\n");
    for (int e = 0; e < OUT_COUNT; e++)
        for (int g = 0; g < OUT_COUNT; g++)
            if (tally.confusion[e][g] > 0)
                printf("mismatch: expected %s, got %s: %ld lines\n",
                       kOutcomeNames[e], kOutcomeNames[g],
                       tally.confusion[e][g]);
    printf("mode changes: %ld (%.1f%% of lines)\n", tally.mode_changes,
           lines > 0 ? 100.0 * static_cast<double>(tally.mode_changes) / lines
                     : 0.0);
    // An empty workload has no per-line rates, and dividing by it would print meaningless numbers.
    if (lines > 0) {
        printf("time %.3f s  %.0f lines/s  %.0f words/s  %.3f us/line\n", dt,
               lines / dt,
               static_cast<double>(work.words) *
                   static_cast<double>(opt.repeat) / dt,
               dt * 1e6 / lines);
        printf(
            "heap: %.2f allocs/line (malloc+calloc+realloc), %.2f frees/line, "
            "%.1f bytes requested/line\n",
            static_cast<double>(heap.allocations) / lines,
            static_cast<double>(heap.frees) / lines,
            static_cast<double>(heap.bytes) / lines);
        // Parses that kept no subtree. With 200 parses, 50 of them with a descent, this is 150,
        // and 30 allocations among those print as 0.20 per line. It is 0 when each line descends,
        // hence the test before dividing.
        double plain = lines - static_cast<double>(tally.lines_with_descent);
        printf(
            "heap: lines keeping a subtree %ld, lines keeping none %.0f "
            "(%.2f allocs/line, %ld of them allocating)\n",
            tally.lines_with_descent, plain,
            plain > 0
                ? static_cast<double>(tally.allocs_without_descent) / plain
                : 0.0,
            tally.lines_allocating_without_descent);
    }
    parser_io_vector_set(nullptr);
    return 0;
}
