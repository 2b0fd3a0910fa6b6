// The grammar fuzz target's check of the C it emits: on a sample of the
// inputs, the source and header go to the system's compilers, `cc` as C99
// with trigraphs and `c++` as C++17, -pedantic -Wall -Wextra -Werror, and
// every symbol the object defines must begin with the output's prefix (a
// grammar text that became code would define one of its own).  A failure
// prints the compiler's messages and the source, and aborts: a finding.
//
// CLIPARSE_FUZZ_COMPILE=N compiles one input in N, picked by a hash of the
// input so that a replay compiles the same ones (1: every input, 0: none);
// by default one in kEmitCompileEvery.  Without a compiler the check is off.
#ifndef CLIPARSE_FUZZ_EMIT_COMPILE_H
#define CLIPARSE_FUZZ_EMIT_COMPILE_H

#include <fcntl.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"

#ifndef CLIPARSE_INCLUDE_DIR
#error "CLIPARSE_INCLUDE_DIR names the directory of cliparse.h"
#endif

extern char **environ;

namespace emit_compile {

const unsigned long kEmitCompileEvery = 256;

inline unsigned long every() {
    static const unsigned long n = [] {
        const char *v = getenv("CLIPARSE_FUZZ_COMPILE");
        return v != nullptr ? strtoul(v, nullptr, 10) : kEmitCompileEvery;
    }();
    return n;
}

inline bool sampled(const uint8_t *data, size_t size) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (size_t i = 0; i < size; i++)
        h = (h ^ data[i]) * 1099511628211ull;
    return every() != 0 && h % every() == 0;
}

// A directory of this process's own for the files, removed at exit.
inline const std::string &work_dir() {
    static std::string dir;
    if (dir.empty()) {
        char name[] = "/tmp/cliparse-emit-XXXXXX";
        FUZZ_CHECK(mkdtemp(name) != nullptr);
        dir = name;
        atexit([] {
            for (const char *f :
                 {"/fuzz.c", "/fuzz.h", "/fuzz.o", "/messages", "/symbols"})
                unlink((dir + f).c_str());
            rmdir(dir.c_str());
        });
    }
    return dir;
}

inline void write_text(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    FUZZ_CHECK(out.good());
}

inline std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program with its standard output and error into a file; the exit
// status, -1 when a signal ended it, or -2 when it could not be started.
inline int run(const std::vector<std::string> &args, const std::string &out) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid;
    int status = -1;
    bool started =
        posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&files);
    if (!started)
        return -2;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void fail(const char *what, const std::string &source,
                 const std::string &messages) {
    fprintf(stderr, "emitted C: %s\n%s\n--- the source:\n%s\n", what,
            messages.c_str(), source.c_str());
    FUZZ_CHECK(!"the emitted C compiles cleanly to data of its prefix");
}

// Compiles what the emitter wrote for one input, when it is sampled: the
// source, which includes the header as "fuzz.h", and the names it defines
// begin with `prefix`.
inline void check(const uint8_t *data, size_t size, const std::string &source,
                  const std::string &header, const std::string &prefix) {
    static bool no_compiler = false;
    if (no_compiler || !sampled(data, size))
        return;
    const std::string &dir = work_dir();
    write_text(dir + "/fuzz.c", source);
    write_text(dir + "/fuzz.h", header);
    const std::string messages = dir + "/messages";
    const std::vector<std::string> common = {
        "-trigraphs", "-pedantic",    "-Wall",
        "-Wextra",    "-Werror",      "-I" CLIPARSE_INCLUDE_DIR,
        "-I" + dir,   "-c",           dir + "/fuzz.c",
        "-o",         dir + "/fuzz.o"};
    const std::vector<std::string> compilers[2] = {
        {"cc", "-x", "c", "-std=c99"}, {"c++", "-x", "c++", "-std=c++17"}};
    for (const std::vector<std::string> &compiler : compilers) {
        std::vector<std::string> args = compiler;
        args.insert(args.end(), common.begin(), common.end());
        int status = run(args, messages);
        if (status == -2) {
            fprintf(stderr, "emit_compile: no %s; the check is off\n",
                    compiler[0].c_str());
            no_compiler = true;
            return;
        }
        if (status != 0)
            fail(compiler[0] == "cc" ? "C99" : "C++17", source,
                 read_text(messages));
        if (compiler[0] != "cc")
            continue;
        // nm: "address kind name" per defined symbol of the C object.
        FUZZ_CHECK(run({"nm", "--defined-only", dir + "/fuzz.o"},
                       dir + "/symbols") == 0);
        std::istringstream symbols(read_text(dir + "/symbols"));
        std::string address, kind, name;
        while (symbols >> address >> kind >> name)
            if (name.compare(0, prefix.size() + 1, prefix + "_") != 0)
                fail(("defines " + name).c_str(), source, "");
    }
}

}  // namespace emit_compile

#endif  // CLIPARSE_FUZZ_EMIT_COMPILE_H
