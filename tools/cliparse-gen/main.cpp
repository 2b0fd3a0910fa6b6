// cliparse-gen: compiles a grammar (.cli) into C tables.
//
//   cliparse-gen GRAMMAR.cli -o GRAMMAR.c [--header GRAMMAR.h] [--prefix NAME]
//                [--depfile FILE] [--confine-includes DIR | --no-includes]
//                [--reference-md FILE] [--reference-man FILE] [--Werror]
//                [-Wno-help] [--max-nodes N]
//   cliparse-gen --version
//
// With a --reference option and no -o, only the command reference is
// written.
//
// Findings are printed as "file:line:column: error: ..." on standard
// error; the exit status is 1 when there was an error (or, with --Werror,
// a warning), 2 for a bad command line.  Nothing is written on failure,
// and no exception leaves main (memory running short is a message too).
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <string>

#include "emit.h"
#include "grammar.h"
#include "reader.h"
#include "reference.h"
#include "sources.h"
#include "stand_ins.h"

namespace {

using cligrammar::build_grammar;
using cligrammar::check_grammar;
using cligrammar::Diagnostics;
using cligrammar::FileSources;
using cligrammar::Grammar;
using cligrammar::is_c_name;
using cligrammar::Loc;
using cligrammar::make_records;
using cligrammar::Severity;
using cligrammar::StandInSymbols;
using cligrammar::warn_missing_help;

struct Options {
    std::string input, output, header, prefix, depfile, confine;
    std::string reference_md, reference_man;
    FileSources::Includes includes = FileSources::ANYWHERE;
    bool werror = false;
    bool warn_help = true;
    size_t max_nodes = cligrammar::Limits().nodes;
    bool help = false;
    bool version = false;
};

const char kSynopsis[] =
    "GRAMMAR.cli -o OUT.c [--header OUT.h] "
    "[--prefix NAME] [--depfile FILE] "
    "[--confine-includes DIR | --no-includes] "
    "[--reference-md FILE] [--reference-man FILE] [--Werror] [-Wno-help] "
    "[--max-nodes N]";
// What --help adds to the usage line; docs/cliparse-gen.1 says it at length.
const char kOptions[] =
    "Compiles a cliparse grammar into C tables.\n"
    "  -o, --output OUT.c  the C source to write\n"
    "  --header OUT.h      the header (default: OUT.c ending in .h)\n"
    "  --prefix NAME       begins every name the output defines\n"
    "                      (default: the grammar file's base name)\n"
    "  --depfile FILE      a make rule: OUT.c depends on the grammar and the\n"
    "                      files it includes\n"
    "  --confine-includes DIR  included files must lie in DIR\n"
    "  --no-includes       an include statement is an error\n"
    "  --reference-md FILE  the command reference, as Markdown\n"
    "  --reference-man FILE the command reference, as a manual page\n"
    "  --Werror            a warning fails the run too\n"
    "  -Wno-help           no warning for a word without help\n"
    "  --max-nodes N       the bound on the grammar's nodes (default 1000000)\n"
    "  --version           the version of cliparse it belongs to\n"
    "  -h, --help          this text\n";

// A node bound: a decimal number from 1 to kMaxNodes.
bool node_count(const char *text, size_t *out) {
    uint64_t n = 0;
    if (!cligrammar::parse_uint(text, &n) || n < 1 ||
        n > cligrammar::Limits::kMaxNodes)
        return false;
    *out = static_cast<size_t>(n);
    return true;
}

// An option without a value; false when `a` is none.
bool flag_option(const std::string &a, Options *o) {
    static const struct {
        const char *name;
        bool Options::*field;
        bool value;
    } kFlags[] = {{"-h", &Options::help, true},
                  {"--help", &Options::help, true},
                  {"--version", &Options::version, true},
                  {"--Werror", &Options::werror, true},
                  {"-Wno-help", &Options::warn_help, false}};
    const auto *flag =
        std::find_if(std::begin(kFlags), std::end(kFlags),
                     [&a](const auto &f) { return a == f.name; });
    if (flag != std::end(kFlags)) {
        o->*flag->field = flag->value;
        return true;
    }
    if (a != "--no-includes" || o->includes != FileSources::ANYWHERE)
        return false;
    o->includes = FileSources::OFF;
    return true;
}

// An option with its value; false when `a` is none or the value is wrong.
bool value_option(const std::string &a, const char *value, Options *o) {
    static const struct {
        const char *name;
        std::string Options::*field;
    } kValues[] = {{"-o", &Options::output},
                   {"--output", &Options::output},
                   {"--header", &Options::header},
                   {"--prefix", &Options::prefix},
                   {"--depfile", &Options::depfile},
                   {"--reference-md", &Options::reference_md},
                   {"--reference-man", &Options::reference_man}};
    const auto *option =
        std::find_if(std::begin(kValues), std::end(kValues),
                     [&a](const auto &v) { return a == v.name; });
    if (option != std::end(kValues)) {
        o->*option->field = value;
        return true;
    }
    if (a == "--max-nodes")
        return node_count(value, &o->max_nodes);
    if (a != "--confine-includes" || o->includes != FileSources::ANYWHERE)
        return false;
    o->includes = FileSources::CONFINED;
    o->confine = value;
    return true;
}

bool parse_options(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (flag_option(a, o))
            continue;
        if (i + 1 < argc && value_option(a, argv[i + 1], o)) {
            i++;
            continue;
        }
        if (a.empty() || a[0] == '-' || !o->input.empty())
            return false;
        o->input = a;
    }
    bool writes = !o->output.empty() || !o->reference_md.empty() ||
                  !o->reference_man.empty();
    return o->help || o->version || (!o->input.empty() && writes);
}

// Drops the directory and the last extension: "net/router.cli" gives "router" and "a.b.cli" gives
// "a.b". A name whose only dot comes first, such as ".cli", is kept whole so that the result is
// not empty.
std::string base_name(const std::string &path) {
    size_t slash = path.rfind('/');
    std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = b.rfind('.');
    return dot == std::string::npos || dot == 0 ? b : b.substr(0, dot);
}

// A C identifier from a file name: other characters become '_'.
std::string identifier(const std::string &s) {
    std::string out;
    // The casts to unsigned char matter: the ctype functions are undefined for a negative char,
    // which bytes above 127 can be.
    for (char c : s)
        out += isalnum(static_cast<unsigned char>(c))
                   ? static_cast<char>(tolower(static_cast<unsigned char>(c)))
                   : '_';
    // No C name starts with a digit, so "3com" becomes "g_3com".
    if (out.empty() || isdigit(static_cast<unsigned char>(out[0])))
        out = "g_" + out;
    return out;
}

// The source names the header in an #include line, where a quote, an
// apostrophe, a backslash or a control byte has no meaning it can rely on.
bool include_name(const std::string &s) {
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u >= 127 || strchr("\"'\\", c) != nullptr)
            return false;
    }
    return !s.empty();
}

// A file name in a make rule: blanks, '#' and '$' escaped (a control byte
// never reaches here: the front end refuses it in an include name).
std::string make_path(const std::string &path) {
    std::string out;
    for (char c : path) {
        if (c == '$')
            out += '$';
        else if (c == ' ' || c == '\t' || c == '#')
            out += '\\';
        out += c;
    }
    return out;
}

bool write_file(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // A short write still goes on to fclose, so the file is closed on both outcomes. The result of
    // fclose counts because buffered data may fail to reach the disk only then.
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

// The source, the header and the depfile; false when one cannot be written.
bool write_outputs(const Options &opt, const Grammar &g,
                   const std::string &prefix, const std::string &header,
                   const std::vector<std::string> &read_files) {
    std::string header_base = header.substr(header.rfind('/') + 1);
    cligen::Emitter emit(g, prefix, opt.input.substr(opt.input.rfind('/') + 1));
    std::string guard = identifier(header_base);
    for (char &c : guard)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    bool ok = write_file(opt.output, emit.source(header_base)) &&
              write_file(header, emit.header(guard + "_INCLUDED"));
    if (ok && !opt.depfile.empty()) {
        std::string dep = make_path(opt.output) + ":";
        for (const std::string &f : read_files)
            dep += " " + make_path(f);
        ok = write_file(opt.depfile, dep + "\n");
    }
    return ok;
}

// The command reference, in the forms asked for.
bool write_references(const Options &opt, const Grammar &g) {
    std::string title = base_name(opt.input);
    std::string file = opt.input.substr(opt.input.rfind('/') + 1);
    return (opt.reference_md.empty() ||
            write_file(opt.reference_md,
                       cligen::reference_markdown(g, title, file))) &&
           (opt.reference_man.empty() ||
            write_file(opt.reference_man,
                       cligen::reference_man(g, title, file)));
}

int compile(int argc, char **argv) {
    Options opt;
    if (!parse_options(argc, argv, &opt)) {
        fprintf(stderr, "usage: %s %s\n", argv[0], kSynopsis);
        return 2;
    }
    if (opt.help) {
        printf("usage: %s %s\n", argv[0], kSynopsis);
        fputs(kOptions, stdout);
        return 0;
    }
    if (opt.version) {
        printf("cliparse-gen %s\n", CLIPARSE_VERSION);
        return 0;
    }
    std::string prefix =
        opt.prefix.empty() ? identifier(base_name(opt.input)) : opt.prefix;
    // The prefix never stands alone: "switch" (from switch.cli) begins
    // switch_modes, a name; "_X" would begin a reserved one.
    if (!is_c_name(prefix + "_")) {
        fprintf(stderr, "%s: the prefix '%s' is not a C name (use --prefix)\n",
                argv[0], prefix.c_str());
        return 2;
    }
    std::string header =
        opt.header.empty() ? opt.output.substr(0, opt.output.rfind('.')) + ".h"
                           : opt.header;
    if (!opt.output.empty() &&
        !include_name(header.substr(header.rfind('/') + 1))) {
        fprintf(stderr,
                "%s: the header's file name cannot stand in an "
                "#include line (use --header)\n",
                argv[0]);
        return 2;
    }
    FileSources sources(opt.includes, opt.confine);
    Diagnostics diag([](Severity s, const Loc &at, const std::string &message) {
        fprintf(stderr, "%s: %s: %s\n", Diagnostics::where(at).c_str(),
                Diagnostics::word(s), message.c_str());
    });
    Grammar g;
    g.limits.nodes = opt.max_nodes;
    if (build_grammar(opt.input, nullptr, &sources, &diag, &g) &&
        make_records(&g, StandInSymbols(), &diag) &&
        cligen::check_names(g, prefix, &diag)) {
        check_grammar(g, &diag);
        if (opt.warn_help)
            warn_missing_help(g, &diag);
    }
    if (diag.errors() > 0 || (opt.werror && diag.warnings() > 0))
        return 1;
    if ((!opt.output.empty() &&
         !write_outputs(opt, g, prefix, header, sources.paths())) ||
        !write_references(opt, g)) {
        fprintf(stderr, "%s: cannot write the output: %s\n", argv[0],
                strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        return compile(argc, argv);
    } catch (const std::exception &) {
        fputs("cliparse-gen: memory ran short\n", stderr);
        return 1;
    }
}
