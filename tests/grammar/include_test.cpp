// `include` and the files a grammar reads, through both readers of the
// language: the compiler (the built cliparse-gen, run as a process) and the
// loader (its C interface).  Only regular files are read, within the
// stated bounds, each once; cycles are found whatever path closes them;
// findings about an included file quote no more of it than the offending
// token; a NUL byte is a finding at its place; the loader can turn includes
// off or confine them to a folder (by default the main file's).
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cliparse_grammar.h"

namespace {

using namespace std::string_literals;

void nothing(parser_config_t *, parser_results_t *, void *) {}
const cliparse_symbol_t kSymbols[] = {CLIPARSE_ACTION("f", nothing)};

// A file of the case, relative to its folder.  `filler` bytes of a comment
// make a large file without spelling it out.
struct File {
    std::string path;
    std::string text;
    size_t filler = 0;
};

enum Made { REGULAR, FOLDER, FIFO, LINK };
struct Entry {
    Made made;
    File file;  // LINK: text is the link's target
};

using Files = std::vector<Entry>;

Entry file(const std::string &path, const std::string &text) {
    return Entry{REGULAR, File{path, text}};
}
Entry link(const std::string &path, const std::string &target) {
    return Entry{LINK, File{path, target}};
}

const char kMode[] = "mode m {\n  a -> f\n}\n";
// Lines of a key file: none of it may come back in a finding but its
// first 32 bytes.
const char kKey[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQDGv8mLq2Yt5Rz3\n"
    "Wf0p9XkT1sQbN4hV7cE2rJ8uY6aZ0oM3iL5gK9dH1fB7nC4xP2wS6tU8vR0yQ1eA\n"
    "-----END PRIVATE KEY-----\n";
const char kLongToken[] =
    "QmFzZTY0U2VjcmV0VG9rZW5UaGF0SXNMb25nZXJUaGFuVGhlQm91bmQ";

// A diamond of `levels` levels: every file of a level includes both files
// of the next, so the 2^levels paths reach each of 2*levels files.  The
// last level holds `leaf`.
Files diamond(int levels, const std::string &leaf) {
    Files files;
    auto name = [](int level, char side) {
        return "l" + std::to_string(level) + side + ".cli";
    };
    files.push_back(file("main.cli", "include \"" + name(0, 'a') +
                                         "\"\ninclude \"" + name(0, 'b') +
                                         "\"\n" + kMode));
    for (int level = 0; level < levels; level++)
        for (char side : {'a', 'b'})
            files.push_back(file(name(level, side),
                                 level + 1 < levels
                                     ? "include \"" + name(level + 1, 'a') +
                                           "\"\ninclude \"" +
                                           name(level + 1, 'b') + "\"\n"
                                     : leaf));
    return files;
}

// A chain: main.cli includes c0.cli, which includes c1.cli, ... up to
// c<last>.cli, which includes nothing.
Files chain(int last) {
    Files files{file("main.cli", "include \"c0.cli\"\n" + std::string(kMode))};
    for (int i = 0; i <= last; i++)
        files.push_back(
            file("c" + std::to_string(i) + ".cli",
                 i < last ? "include \"c" + std::to_string(i + 1) + ".cli\"\n"
                          : "# the end\n"));
    return files;
}

enum Reading {
    ANYWHERE,  // the compiler as it is; the loader confined to "/"
    DEFAULT,   // the compiler as it is; the loader's own default
    OFF,       // --no-includes; include_folder null
    CONFINED,  // --confine-includes DIR; include_folder DIR (the case's)
};

struct Case {
    const char *name;
    Files (*files)();
    Reading reading;
    // The first finding, file names relative to the case's folder; empty
    // when the grammar reads without a finding.
    std::string finding;
    std::vector<std::string> never;  // texts no finding may hold
    const char *folder = "";         // CONFINED: relative to the case's
    const char *main = "main.cli";
    // The compiler's first finding where it differs.
    const char *compiler = nullptr;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

std::string include_of(const std::string &path) {
    return "include \"" + path + "\"\n" + kMode;
}

const Case kCases[] = {
    {"key_file_quoted_by_its_first_token_only",
     [] {
         return Files{file("main.cli", include_of("key.pem")),
                      file("key.pem", kKey)};
     },
     ANYWHERE,
     "key.pem:1:1: error: expected 'mode', 'subtree', 'dynamic', "
     "'generator', 'nodetype' or 'include', not '-----BEGIN'; the rest of "
     "this included file is not read",
     {"MIIE", "Wf0p", "END", "KEY"},
     "",
     "main.cli"},
    {"long_token_cut_to_32_bytes",
     [] {
         return Files{file("main.cli", include_of("secret.txt")),
                      file("secret.txt", kLongToken + "\nsecond line\n"s)};
     },
     ANYWHERE,
     "secret.txt:1:1: error: expected 'mode', 'subtree', 'dynamic', "
     "'generator', 'nodetype' or 'include', not "
     "'QmFzZTY0U2VjcmV0VG9rZW5UaGF0SXNM...'; the rest of this included file "
     "is not read",
     {"QmFzZTY0U2VjcmV0VG9rZW5UaGF0SXNMb", "second"},
     "",
     "main.cli"},
    {"string_of_an_included_file_cut",
     [] {
         return Files{file("main.cli", "include \"sub.cli\"\n"),
                      file("sub.cli",
                           "mode m {\n  \""s + kLongToken + "\" a -> f\n}\n")};
     },
     ANYWHERE,
     "sub.cli:2:3: error: expected a word, not string "
     "\"QmFzZTY0U2VjcmV0VG9rZW5UaGF0SXNM...\"",
     {"QmFzZTY0U2VjcmV0VG9rZW5UaGF0SXNMb"},
     "",
     "main.cli"},
    {"control_byte_escaped",
     [] {
         return Files{file("main.cli", "include \"sub.cli\"\n"),
                      file("sub.cli", "mode m {\n  a \x1b[2J -> f\n}\n")};
     },
     ANYWHERE,
     "sub.cli:2:5: error: unexpected character '\\x1b'",
     {"\x1b"},
     "",
     "main.cli"},
    {"dev_zero_is_no_regular_file",
     [] { return Files{file("main.cli", include_of("/dev/zero"))}; },
     ANYWHERE,
     "main.cli:1:1: error: cannot read '/dev/zero': it is not a regular file",
     {},
     "",
     "main.cli"},
    {"fifo_refused_without_waiting",
     [] {
         return Files{file("main.cli", include_of("fifo")),
                      Entry{FIFO, File{"fifo", ""}}};
     },
     ANYWHERE,
     "main.cli:1:1: error: cannot read 'fifo': it is not a regular file",
     {},
     "",
     "main.cli"},
    {"folder_refused",
     [] {
         return Files{file("main.cli", include_of("sub")),
                      Entry{FOLDER, File{"sub", ""}}};
     },
     ANYWHERE,
     "main.cli:1:1: error: cannot read 'sub': it is not a regular file",
     {},
     "",
     "main.cli"},
    {"file_past_its_bound",
     [] {
         return Files{file("main.cli", include_of("big.cli")),
                      Entry{REGULAR, File{"big.cli", "", 8u << 20}}};
     },
     ANYWHERE,
     "main.cli:1:1: error: cannot read 'big.cli': it is larger than 8388608 "
     "bytes",
     {},
     "",
     "main.cli"},
    {"files_past_the_bound_of_all",
     [] {
         const size_t kSix = 6u << 20;
         return Files{file("main.cli",
                           "include \"1.cli\"\ninclude "
                           "\"2.cli\"\ninclude \"3.cli\"\n" +
                               std::string(kMode)),
                      Entry{REGULAR, File{"1.cli", "", kSix}},
                      Entry{REGULAR, File{"2.cli", "", kSix}},
                      Entry{REGULAR, File{"3.cli", "", kSix}}};
     },
     ANYWHERE,
     "main.cli:3:1: error: cannot read '3.cli': the files read would pass "
     "16777216 bytes in all",
     {},
     "",
     "main.cli"},
    {"diamond_of_24_levels_reads_each_file_once",
     [] { return diamond(24, "# nothing\n"); },
     ANYWHERE,
     "",
     {},
     "",
     "main.cli"},
    // Included again, a file's statements come again, as they always did:
    // what it defines is defined twice.
    {"diamond_defining_a_subtree_defines_it_twice",
     [] { return diamond(24, "subtree s {\n  x\n}\n"); },
     ANYWHERE,
     "l23b.cli:1:1: error: 's' is defined twice (first at l23a.cli:1:1)",
     {},
     "",
     "main.cli"},
    // One file included twice: the second definition is the first's place.
    {"file_included_twice_defines_again",
     [] {
         return Files{file("main.cli",
                           "include \"x.cli\"\ninclude "
                           "\"x.cli\"\n" +
                               std::string(kMode)),
                      file("x.cli", "subtree s {\n  x\n}\n")};
     },
     ANYWHERE,
     "x.cli:1:1: error: 's' is defined twice: its file is included again",
     {},
     "",
     "main.cli"},
    {"included_twice_a_generator_is_declared_twice",
     [] {
         return Files{
             file("main.cli", "include \"g.cli\"\ninclude \"g.cli\"\n" +
                                  std::string(kMode)),
             file("g.cli", "generator g = gen\n")};
     },
     ANYWHERE,
     "g.cli:1:1: error: 'g' is defined twice: its file is included again",
     {},
     "",
     "main.cli"},
    {"includes_nested_64_deep",
     [] { return chain(63); },
     ANYWHERE,
     "",
     {},
     "",
     "main.cli"},
    {"includes_nested_past_64",
     [] { return chain(64); },
     ANYWHERE,
     "c63.cli:1:1: error: includes nested more than 64 deep",
     {},
     "",
     "main.cli"},
    {"self_through_dot",
     [] { return Files{file("self.cli", include_of("./self.cli"))}; },
     ANYWHERE,
     "self.cli:1:1: error: './self.cli' includes itself: self.cli -> "
     "./self.cli",
     {},
     "",
     "self.cli"},
    {"self_through_parent",
     [] {
         return Files{file("d/self.cli", include_of("../d/self.cli")),
                      Entry{FOLDER, File{"d", ""}}};
     },
     ANYWHERE,
     "d/self.cli:1:1: error: '../d/self.cli' includes itself: d/self.cli -> "
     "d/../d/self.cli",
     {},
     "",
     "d/self.cli"},
    {"symbolic_link_cycle",
     [] {
         return Files{file("main.cli", include_of("loop.cli")),
                      link("loop.cli", "main.cli")};
     },
     ANYWHERE,
     "main.cli:1:1: error: 'loop.cli' includes itself: main.cli -> loop.cli",
     {},
     "",
     "main.cli"},
    {"symbolic_link_folder_cycle",
     [] {
         return Files{file("main.cli", include_of("here/b.cli")),
                      file("b.cli", "include \"main.cli\"\n"),
                      link("here", ".")};
     },
     ANYWHERE,
     "here/b.cli:1:1: error: 'main.cli' includes itself: main.cli -> "
     "here/b.cli -> here/main.cli",
     {},
     "",
     "main.cli"},
    {"nul_between_statements",
     [] { return Files{file("main.cli", kMode + "\0\nmode n {\n  b\n}\n"s)}; },
     ANYWHERE,
     "main.cli:4:1: error: a NUL byte, which no grammar file holds",
     {},
     "",
     "main.cli"},
    {"nul_inside_a_word",
     [] { return Files{file("main.cli", "mode m {\n  ab\0cd -> f\n}\n"s)}; },
     ANYWHERE,
     "main.cli:2:5: error: a NUL byte, which no grammar file holds",
     {},
     "",
     "main.cli"},
    {"nul_inside_a_quoted_text",
     [] {
         return Files{file("main.cli", "mode m {\n  a \"he\0lp\" -> f\n}\n"s)};
     },
     ANYWHERE,
     "main.cli:2:8: error: a NUL byte, which no grammar file holds",
     {},
     "",
     "main.cli"},
    {"nul_in_an_included_file",
     [] {
         return Files{file("main.cli", include_of("sub.cli")),
                      file("sub.cli", "subtree s {\n  x\0\n}\n"s)};
     },
     ANYWHERE,
     "sub.cli:2:4: error: a NUL byte, which no grammar file holds",
     {},
     "",
     "main.cli"},
    {"includes_turned_off",
     [] {
         return Files{file("main.cli", include_of("sub.cli")),
                      file("sub.cli", "# nothing\n")};
     },
     OFF,
     "main.cli:1:1: error: cannot read 'sub.cli': include is turned off",
     {},
     "",
     "main.cli"},
    {"confined_folder_admits_its_files",
     [] {
         return Files{file("in/main.cli", include_of("sub/ok.cli")),
                      file("in/sub/ok.cli", "# nothing\n"),
                      Entry{FOLDER, File{"in", ""}},
                      Entry{FOLDER, File{"in/sub", ""}}};
     },
     CONFINED,
     "",
     {},
     "in",
     "in/main.cli"},
    {"confined_refuses_a_parent_escape",
     [] {
         return Files{file("in/main.cli", include_of("../out.cli")),
                      file("out.cli", "# outside\n"),
                      Entry{FOLDER, File{"in", ""}}};
     },
     CONFINED,
     "in/main.cli:1:1: error: cannot read 'in/../out.cli': it is outside "
     "the folder that includes are confined to",
     {},
     "in",
     "in/main.cli"},
    {"confined_refuses_an_absolute_path",
     [] {
         return Files{file("in/main.cli", include_of("/etc/passwd")),
                      Entry{FOLDER, File{"in", ""}}};
     },
     CONFINED,
     "in/main.cli:1:1: error: cannot read '/etc/passwd': it is outside the "
     "folder that includes are confined to",
     {},
     "in",
     "in/main.cli"},
    {"confined_refuses_a_link_out",
     [] {
         return Files{file("in/main.cli", include_of("out.cli")),
                      file("out.cli", "# outside\n"),
                      link("in/out.cli", "../out.cli"),
                      Entry{FOLDER, File{"in", ""}}};
     },
     CONFINED,
     "in/main.cli:1:1: error: cannot read 'in/out.cli': it is outside the "
     "folder that includes are confined to",
     {},
     "in",
     "in/main.cli"},
    // The loader's default: the main file's folder.  The compiler reads
    // what its user names, by default anywhere.
    {"loader_default_is_the_main_files_folder",
     [] {
         return Files{file("in/main.cli", include_of("../out.cli")),
                      file("out.cli", "# outside\n"),
                      Entry{FOLDER, File{"in", ""}}};
     },
     DEFAULT,
     "in/main.cli:1:1: error: cannot read 'in/../out.cli': it is outside "
     "the folder that includes are confined to",
     {},
     "",
     "in/main.cli",
     ""},
};

class Includes : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        char dir[] = "/tmp/cliparse-include-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        Files files = GetParam().files();
        // Folders first, then what goes in them.
        for (const Entry &e : files) {
            if (e.made == FOLDER) {
                ASSERT_EQ(mkdir(at(e.file.path).c_str(), 0700), 0);
            }
        }
        for (const Entry &e : files)
            make(e);
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    std::string at(const std::string &path) const { return dir_ + "/" + path; }
    void make(const Entry &e) {
        std::string path = at(e.file.path);
        if (e.made == FIFO) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (e.made == LINK) {
            ASSERT_EQ(symlink(e.file.text.c_str(), path.c_str()), 0);
        } else if (e.made == REGULAR) {
            FILE *f = fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::string text = e.file.text;
            if (e.file.filler > 0)
                text = "#" + std::string(e.file.filler, 'x') + "\n";
            ASSERT_EQ(fwrite(text.data(), 1, text.size(), f), text.size());
            fclose(f);
        }
    }
    // Findings with the case's folder left out of file names.
    std::vector<std::string> relative(const std::string &text) const {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            for (size_t p; (p = line.find(dir_ + "/")) != std::string::npos;)
                line.erase(p, dir_.size() + 1);
            lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }
    void expect(const std::vector<std::string> &findings,
                const std::string &first, const char *who) {
        const Case &c = GetParam();
        if (first.empty()) {
            EXPECT_TRUE(findings.empty()) << who << ": " << findings[0];
            return;
        }
        ASSERT_FALSE(findings.empty()) << who;
        EXPECT_EQ(findings[0], first) << who;
        for (const std::string &f : findings) {
            for (const std::string &secret : c.never) {
                EXPECT_EQ(f.find(secret), std::string::npos)
                    << who << " quotes \"" << secret << "\": " << f;
            }
        }
    }

    std::string dir_;
};

void collect(int severity, const char *file, int line, int column,
             const char *message, void *arg) {
    static_cast<std::string *>(arg)->append(
        std::string(file) + ":" + std::to_string(line) + ":" +
        std::to_string(column) + ": " +
        (severity == CLIPARSE_GRAMMAR_ERROR ? "error" : "warning") + ": " +
        message + "\n");
}

TEST_P(Includes, Loader) {
    const Case &c = GetParam();
    std::string main = at(c.main), folder = at(c.folder), findings;
    cliparse_grammar_t *g = nullptr;
    switch (c.reading) {
    case DEFAULT:
        g = cliparse_grammar_load(main.c_str(), nullptr, 0, kSymbols, 1,
                                  collect, &findings);
        break;
    case ANYWHERE:
    case OFF:
    case CONFINED:
        g = cliparse_grammar_load_confined(
            main.c_str(), nullptr, 0, kSymbols, 1, collect, &findings,
            c.reading == OFF        ? nullptr
            : c.reading == ANYWHERE ? "/"
                                    : folder.c_str());
        break;
    }
    EXPECT_EQ(g != nullptr, c.finding.empty()) << findings;
    cliparse_grammar_free(g);
    expect(relative(findings), c.finding, "the loader");
}

TEST_P(Includes, Compiler) {
    const Case &c = GetParam();
    std::string command = "'" CLIPARSE_GEN "' '" + at(c.main) + "' -o '" +
                          at("out.c") + "' --depfile '" + at("out.d") +
                          "' -Wno-help";  // (the loader does not warn of it)
    if (c.reading == OFF)
        command += " --no-includes";
    if (c.reading == CONFINED)
        command += " --confine-includes '" + at(c.folder) + "'";
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        output.append(buf, n);
    int status = pclose(p);
    std::string first = c.compiler != nullptr ? c.compiler : c.finding;
    EXPECT_EQ(status == 0, first.empty()) << output;
    expect(relative(output), first, "the compiler");
    if (!first.empty())
        return;
    // Every file it read is named once in the rule of the depfile.
    FILE *d = fopen(at("out.d").c_str(), "r");
    ASSERT_NE(d, nullptr);
    std::string rule;
    for (size_t n; (n = fread(buf, 1, sizeof buf, d)) > 0;)
        rule.append(buf, n);
    fclose(d);
    std::vector<std::string> seen;
    for (size_t start = rule.find(' '); start != std::string::npos;) {
        size_t end = rule.find_first_of(" \n", start + 1);
        std::string name = rule.substr(start + 1, end - start - 1);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << name;
        seen.push_back(name);
        start = rule[end] == ' ' ? end : std::string::npos;
    }
    EXPECT_GT(seen.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(All, Includes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) {
                             return std::string(i.param.name);
                         });

}  // namespace
