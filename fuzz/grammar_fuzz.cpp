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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t split = all.find("\n%%\n");
    std::string text = all.substr(0, split);
    std::string lines =
        split == std::string::npos ? std::string() : all.substr(split + 4);

    int findings = 0;
    bool placed = true;
    Diagnostics diag([&](Severity, const Loc &at, const std::string &) {
        findings++;
        placed = placed && at.file != nullptr;
    });
    Grammar g;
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
    cligen::Emitter emit(g, "fuzz", "fuzz.cli");
    std::string source = emit.source("fuzz.h"), header = emit.header("FUZZ_H");
    for (const Mode &m : g.modes) {
        std::string tree = "fuzz_" + m.name + "_tree";
        FUZZ_CHECK(source.find(tree) != std::string::npos &&
                   header.find(tree) != std::string::npos);
    }
    emit_compile::check(data, size, source, header, "fuzz");

    parser_io_vector_t io = {nullptr, quiet_putchar, quiet_vprintf};
    parser_io_vector_set(&io);
    std::string walked =
        parse_lines(g, data + size - lines.size(), lines.size());
    // Declared unchanging (as many modes as may be), the lines end alike,
    // twice: the second run meets the indexes the first built.
    std::vector<const parser_tree_t *> declared;
    for (const Mode &m : g.modes)
        if (parser_index_tree(&m.tree, 1) == 0)
            declared.push_back(&m.tree);
    for (int run = 0; run < 2; run++)
        FUZZ_CHECK(parse_lines(g, data + size - lines.size(), lines.size()) ==
                   walked);
    for (const parser_tree_t *tree : declared)
        FUZZ_CHECK(parser_index_tree(tree, 0) == 0);
    parser_io_vector_set(nullptr);
    return 0;
}
