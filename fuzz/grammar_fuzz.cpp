// Fuzz target: the grammar language's front end on arbitrary text, the way
// cliparse-gen and the loader run it (reading, merging, records, the tree
// checker), with `include` refused so that nothing is read from disk.
//
// Input: the grammar text up to a line "%%", then lines to parse.
//
// Checked: a grammar without errors has a tree for every mode, every record
// of it is a node the front end made, the compiler writes its C and header
// (both naming every mode's tree; on a sample of the inputs compiled as
// C99 and C++17, emit_compile.h), and parsing the lines against every
// mode (results mode, stand-in callbacks) ends with a status from 1 to 6,
// and with the same status, stop and error text when the modes' grammars
// are declared unchanging (indexed); a grammar with errors reported at
// least one finding with a place.
//
// Speed: most inputs build within small bounds (the front end's own are
// met on a sample); the C is written, and the declared grammars parse the
// lines again, on a sample (on every input in a replay).  The samples are
// chosen from the input's bytes, so that a finding reproduces.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "cliparse.h"
#include "emit.h"
#include "emit_compile.h"
#include "fuzz_check.h"
#include "grammar.h"
#include "sources.h"
#include "stand_ins.h"

namespace {

using namespace cligrammar;

// What one input is checked with.
struct Sample {
    // The front end's own bounds on one input in kFullLimitsEvery.
    Limits limits;
    // The compiler writes the grammar's C.
    bool emit = false;
    // The lines run again, with the grammars declared.
    bool declared = false;
};

constexpr uint32_t kFullLimitsEvery = 256;
constexpr uint32_t kEmitEvery = 4;
constexpr uint32_t kDeclaredEvery = 4;

Sample sample_of(const uint8_t *data, size_t size) {
    uint32_t hash = fuzz_hash(data, size);
    Sample s;
    if (hash % kFullLimitsEvery != 0) {
        // Room for every shape a few lines of grammar make, and for their
        // errors at the bounds; far less work than the full bounds take.
        s.limits.nodes = 2000;
        s.limits.paths = 256;
    }
    s.emit = fuzz_replay || (hash >> 8) % kEmitEvery == 0;
    s.declared = fuzz_replay || (hash >> 16) % kDeclaredEvery == 0;
    return s;
}

int quiet_putchar(int c) { return c & 0xff; }
int quiet_vprintf(const char *, va_list) { return 0; }

// Parses the lines against every mode (results mode, stand-in callbacks);
// returns their statuses, stops and error texts.
std::string parse_lines(const Grammar &g, const uint8_t *data, size_t size) {
    static char buffer[512];
    std::string seen;
    for (const Mode &m : g.modes) {
        parser_config_t ctx;
        memset(&ctx, 0, sizeof ctx);
        parser_init_config(&ctx);
        ctx.buffer = buffer;
        ctx.buffer_size = sizeof buffer;
        ctx.level = 15;
        ctx.tree = &m.tree;
        fuzz_for_each_line(data, size, 8, [&](const std::string &line) {
            int status = parser_parse_string(line.c_str(), &ctx, 0);
            FUZZ_CHECK(status >= 1 && status <= 6);
            seen += std::to_string(status) + " @" +
                    std::to_string(ctx.stop_index) + " " + ctx.error_text +
                    "\n";
        });
        parser_cleanup_dyn_subtree_memory(nullptr, &ctx);
    }
    return seen;
}

// The compiler writes the grammar's C and header, both naming every mode's
// tree.
void check_emitted(const Grammar &g, const uint8_t *data, size_t size) {
    cligen::Emitter emit(g, "fuzz", "fuzz.cli");
    std::string source = emit.source("fuzz.h"), header = emit.header("FUZZ_H");
    for (const Mode &m : g.modes) {
        std::string tree = "fuzz_" + m.name + "_tree";
        FUZZ_CHECK(source.find(tree) != std::string::npos &&
                   header.find(tree) != std::string::npos);
    }
    emit_compile::check(data, size, source, header, "fuzz");
}

// Declared unchanging (as many modes as may be), the lines end alike,
// twice: the second run meets the indexes the first built.
void parse_declared(const Grammar &g, const uint8_t *data, size_t size,
                    const std::string &walked) {
    std::vector<const parser_tree_t *> declared;
    for (const Mode &m : g.modes)
        if (parser_index_tree(&m.tree, 1) == 0)
            declared.push_back(&m.tree);
    for (int run = 0; run < 2; run++)
        FUZZ_CHECK(parse_lines(g, data, size) == walked);
    for (const parser_tree_t *tree : declared)
        FUZZ_CHECK(parser_index_tree(tree, 0) == 0);
}

}  // namespace

// AddressSanitizer keeps every distinct stack that allocated or freed for
// the life of the process, and the front end's recursive builder makes new
// ones for as long as the fuzzer finds new shapes: at 30 frames (the
// default) they took 200 MB in two million executions and went on
// growing; at 12, 31 MB, which still name the caller of every allocation.
// ASAN_OPTIONS in the environment override it.
extern "C" const char *__asan_default_options() {  // NOLINT
    return "malloc_context_size=12";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t split = all.find("\n%%\n");
    std::string text = all.substr(0, split);
    std::string lines =
        split == std::string::npos ? std::string() : all.substr(split + 4);
    Sample sample = sample_of(data, size);

    int findings = 0;
    bool placed = true;
    Diagnostics diag([&](Severity, const Loc &at, const std::string &) {
        findings++;
        placed = placed && at.file != nullptr;
    });
    Grammar g;
    g.limits = sample.limits;
    NoSources refuse;
    bool ok = build_grammar("fuzz.cli", &text, &refuse, &diag, &g) &&
              make_records(&g, StandInSymbols(), &diag) &&
              cligen::check_names(g, "fuzz", &diag);
    if (ok)
        check_grammar(g, &diag);
    if (diag.errors() > 0) {
        FUZZ_CHECK(findings > 0 && placed);
        return 0;
    }
    FUZZ_CHECK(g.modes.size() == g.file.modes.size());
    for (const auto &entry : g.node_of)
        FUZZ_CHECK(entry.second->record == entry.first);
    // The compile check samples inputs of its own; it needs the C written.
    if (sample.emit || emit_compile::sampled(data, size))
        check_emitted(g, data, size);

    parser_io_vector_t io = {nullptr, quiet_putchar, quiet_vprintf};
    parser_io_vector_set(&io);
    const uint8_t *line_data = data + size - lines.size();
    std::string walked = parse_lines(g, line_data, lines.size());
    if (sample.declared)
        parse_declared(g, line_data, lines.size(), walked);
    parser_io_vector_set(nullptr);
    return 0;
}
