// cliparse-try: tries a grammar (.cli) without its client.
//
//   cliparse-try GRAMMAR.cli [--mode NAME] [--level N]
//                [--test FILE.clitest | --lines FILE]
//
// Interactive on a terminal (the library's editor, session and pager);
// with --lines (or standard input not a terminal) it types each line of the
// file and prints it with the rows that follow in the test file's form;
// with --test it checks a test file.  Exit status: 0, 1 for a mismatch, 2
// for a bad command line, a grammar with errors or a refused file.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "try.h"

namespace {

struct Options {
    std::string grammar, test, lines;
    clitry::Start start;
    bool help = false;
};

const char kUsage[] =
    "usage: cliparse-try GRAMMAR.cli [--mode NAME] [--level N] "
    "[--test FILE.clitest | --lines FILE]\n";
const char kOptions[] =
    "Runs a grammar with stand-in actions that print each command and its\n"
    "typed captures.\n"
    "  --test FILE    checks a test file: typed lines and the rows after them\n"
    "  --lines FILE   types each line of FILE (- for standard input) and\n"
    "                 prints it with its rows, as a test file writes them\n"
    "  --mode NAME    the mode to begin in (default: the grammar's first)\n"
    "  --level N      the privilege level (default 0)\n"
    "  -h, --help     this text\n"
    "Without --test or --lines: interactive on a terminal, else the lines of\n"
    "standard input.\n";

bool level_of(const char *text, int *level) {
    char *end = nullptr;
    long n = strtol(text, &end, 10);
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || n > 1000000)
        return false;
    *level = static_cast<int>(n);
    return true;
}

bool parse_options(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "-h" || a == "--help")
            o->help = true;
        else if (a == "--test" && has_value && o->lines.empty())
            o->test = argv[++i];
        else if (a == "--lines" && has_value && o->test.empty())
            o->lines = argv[++i];
        else if (a == "--mode" && has_value)
            o->start.mode = argv[++i];
        else if (a == "--level" && has_value) {
            if (!level_of(argv[++i], &o->start.level))
                return false;
        } else if (!a.empty() && a[0] != '-' && o->grammar.empty())
            o->grammar = a;
        else
            return false;
    }
    return o->help || !o->grammar.empty();
}

// The editor being read, for the key hook.
const editor_config_t *reading = nullptr;

// Keys from the terminal, where Control-D on an empty line ends the input
// (the editor in raw mode sees no end of input otherwise); a read that a
// signal interrupts gives 0, no key yet, so the editor redraws.  The
// output stays the library's (standard output).
int terminal_key() {
    unsigned char c = 0;
    fflush(stdout);  // what the editor drew, before the wait for a key
    ssize_t n = read(0, &c, 1);
    if (n < 0 && errno == EINTR)
        return 0;
    if (n <= 0 || (c == 4 && reading->line_len == 0))
        return -1;
    return c;
}

// The shell on the terminal: the grammar's modes and prompts, every
// editor option, output filters and pages, until the input ends.
int interactive(const clitry::Loaded &grammar, const std::string &path,
                const clitry::Start &start) {
    std::vector<parser_mode_t> modes = grammar.modes(nullptr);
    const parser_mode_t *base = &modes.front();
    for (const parser_mode_t &m : modes)
        if (start.mode == m.name)
            base = &m;
    std::vector<char> buffer(clitry::kMaxLineBytes + 3),
        line(clitry::kMaxLineBytes + 1);
    parser_config_t context{};
    parser_init_config(&context);
    context.buffer = buffer.data();
    context.buffer_size = static_cast<uint32_t>(buffer.size());
    context.level = start.level;
    editor_config_t editor{};
    editor_init_config(&editor);
    editor.line = line.data();
    editor.line_max = static_cast<int32_t>(clitry::kMaxLineBytes);
    parser_session_t session{};
    parser_pager_t *pager = parser_pager_create();
    if (parser_session_init(&session, &context, &editor, base) != 0 ||
        pager == nullptr) {
        parser_pager_destroy(pager);
        fputs("cliparse-try: memory ran short\n", stderr);
        return 1;
    }
    reading = &editor;
    session.settings.io.io_getchar = terminal_key;
    editor_set_options(&editor, EDITOR_OPT_ALL);
    editor_catch_signals(&editor);
    parser_session_set_pager(&session, pager);
    parser_session_set_screen(&session);
    fprintf(stderr, "cliparse-try: %s, mode %s, level %d; Control-D ends.\n",
            path.c_str(), base->name, start.level);
    while (editor.eof == 0)
        parser_session_read_and_parse(&session);
    parser_cleanup_dyn_subtree_memory(nullptr, &context);
    editor_cleanup_config(&editor);
    parser_pager_destroy(pager);
    return 0;
}

int run(int argc, char **argv) {
    Options opt;
    if (!parse_options(argc, argv, &opt)) {
        fputs(kUsage, stderr);
        return 2;
    }
    if (opt.help) {
        fputs(kUsage, stdout);
        fputs(kOptions, stdout);
        return 0;
    }
    clitry::Loaded grammar;
    if (!grammar.load(opt.grammar))
        return 2;
    bool known = opt.start.mode.empty();
    for (const auto &m : grammar.grammar().modes)
        known = known || m.name == opt.start.mode;
    if (grammar.grammar().modes.empty() || !known) {
        fprintf(stderr, "cliparse-try: %s has no mode %s\n",
                opt.grammar.c_str(), clitry::quoted(opt.start.mode).c_str());
        return 2;
    }
    if (!opt.test.empty())
        return clitry::run_tests(&grammar, opt.start, opt.test);
    if (!opt.lines.empty() || isatty(0) == 0)
        return clitry::run_lines(&grammar, opt.start,
                                 opt.lines.empty() ? "-" : opt.lines);
    return interactive(grammar, opt.grammar, opt.start);
}

}  // namespace

int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception &) {
        fputs("cliparse-try: memory ran short\n", stderr);
        return 2;
    }
}
