// The grammar fuzz target's check of the C it emits: on a sample of the
// inputs, the source and header go to the system's compilers, `cc` as C99
// with trigraphs and `c++` as C++17, -pedantic -Wall -Wextra -Werror, and
// every symbol the object defines must begin with the output's prefix (a
// grammar text that became code would define one of its own).  A failure
// prints the compiler's messages and the source, and aborts: a finding.
//
// Outputs over a megabyte are passed over (their compiling takes seconds).
// CLIPARSE_FUZZ_COMPILE=N compiles one input in N, picked by a hash of the
// input so that a replay compiles the same ones (1: every input, 0: none);
// by default one in kEmitCompileEvery.  Without a compiler the check is off.
#ifndef CLIPARSE_FUZZ_EMIT_COMPILE_H
#define CLIPARSE_FUZZ_EMIT_COMPILE_H

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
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

// The check is the target's oracle, not code under test: its branches stay
// out of the coverage that libFuzzer steers by, or every sampled input
// would look new.
#if defined(__clang__)
#define EMIT_COMPILE_UNCOVERED __attribute__((no_sanitize("coverage")))
#else
#define EMIT_COMPILE_UNCOVERED
#endif

namespace emit_compile {

const unsigned long kEmitCompileEvery = 256;
// A larger output (a few kilobytes of option sets make megabytes of
// records) takes the compilers seconds: past libFuzzer's -timeout.
const size_t kMaxSource = 1 << 20;

EMIT_COMPILE_UNCOVERED inline unsigned long every_from_environment() {
    const char *v = getenv("CLIPARSE_FUZZ_COMPILE");
    return v != nullptr ? strtoul(v, nullptr, 10) : kEmitCompileEvery;
}

EMIT_COMPILE_UNCOVERED inline bool sampled(const uint8_t *data, size_t size) {
    static const unsigned long every = every_from_environment();
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (size_t i = 0; i < size; i++)
        h = (h ^ data[i]) * 1099511628211ull;
    return every != 0 && h % every == 0;
}

// A directory of this process's own for the files, removed at exit, and
// what the check cost, printed then.
struct State {
    std::string dir;
    bool no_compiler = false;
    unsigned long compiled = 0;
    double seconds = 0;
};

EMIT_COMPILE_UNCOVERED inline State &state() {
    static State s;
    return s;
}

EMIT_COMPILE_UNCOVERED inline void at_exit() {
    const State &s = state();
    fprintf(stderr, "emit_compile: %lu inputs compiled in %.1f s\n", s.compiled,
            s.seconds);
    for (const char *f :
         {"/fuzz.c", "/fuzz.h", "/fuzz.o", "/messages", "/symbols"})
        unlink((s.dir + f).c_str());
    rmdir(s.dir.c_str());
}

EMIT_COMPILE_UNCOVERED inline const std::string &work_dir() {
    std::string &dir = state().dir;
    if (dir.empty()) {
        char name[] = "/tmp/cliparse-emit-XXXXXX";
        FUZZ_CHECK(mkdtemp(name) != nullptr);
        dir = name;
        atexit(at_exit);
    }
    return dir;
}

EMIT_COMPILE_UNCOVERED inline double now() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

EMIT_COMPILE_UNCOVERED inline void write_text(const std::string &path,
                                              const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    FUZZ_CHECK(out.good());
}

EMIT_COMPILE_UNCOVERED inline std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program with its standard output and error into a file; the exit
// status, -1 when a signal ended it, or -2 when it could not be started.
EMIT_COMPILE_UNCOVERED inline int run(const std::vector<std::string> &args,
                                      const std::string &out) {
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
    // libFuzzer's timer for -timeout interrupts the wait every second.
    pid_t done;
    while ((done = waitpid(pid, &status, 0)) == -1 && errno == EINTR)
        continue;
    if (done != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

EMIT_COMPILE_UNCOVERED inline void fail(const char *what,
                                        const std::string &source,
                                        const std::string &messages) {
    fprintf(stderr, "emitted C: %s\n%s\n--- the source:\n%s\n", what,
            messages.c_str(), source.c_str());
    FUZZ_CHECK(!"the emitted C compiles cleanly to data of its prefix");
}

// One compiler on the files; false when it is missing.
EMIT_COMPILE_UNCOVERED inline bool compile(const std::vector<std::string> &how,
                                           const std::string &source,
                                           const std::string &prefix) {
    const std::string &dir = work_dir();
    std::vector<std::string> args = how;
    const std::vector<std::string> common = {"-trigraphs",
                                             "-pedantic",
                                             "-Wall",
                                             "-Wextra",
                                             "-Werror",
                                             "-c",
                                             "-I" CLIPARSE_INCLUDE_DIR,
                                             "-I" + dir,
                                             dir + "/fuzz.c",
                                             "-o",
                                             dir + "/fuzz.o"};
    args.insert(args.end(), common.begin(), common.end());
    int status = run(args, dir + "/messages");
    if (status == -2) {
        fprintf(stderr, "emit_compile: no %s; the check is off\n",
                how[0].c_str());
        return false;
    }
    if (status != 0)
        fail(how[3].c_str(), source,
             status == -1 ? "(the compiler was killed)"
                          : read_text(dir + "/messages"));
    if (how[0] != "cc")
        return true;
    // nm: "address kind name" per defined symbol of the C object.
    FUZZ_CHECK(
        run({"nm", "--defined-only", dir + "/fuzz.o"}, dir + "/symbols") == 0);
    std::istringstream symbols(read_text(dir + "/symbols"));
    std::string address, kind, name;
    while (symbols >> address >> kind >> name)
        if (name.compare(0, prefix.size() + 1, prefix + "_") != 0)
            fail(("defines " + name).c_str(), source, "");
    return true;
}

// Compiles what the emitter wrote for one input, when it is sampled: the
// source, which includes the header as "fuzz.h", and the names it defines
// begin with `prefix`.
EMIT_COMPILE_UNCOVERED inline void check(const uint8_t *data, size_t size,
                                         const std::string &source,
                                         const std::string &header,
                                         const std::string &prefix) {
    State &s = state();
    if (s.no_compiler || source.size() > kMaxSource || !sampled(data, size))
        return;
    double start = now();
    write_text(work_dir() + "/fuzz.c", source);
    write_text(work_dir() + "/fuzz.h", header);
    s.no_compiler =
        !compile({"cc", "-x", "c", "-std=c99"}, source, prefix) ||
        !compile({"c++", "-x", "c++", "-std=c++17"}, source, prefix);
    s.compiled++;
    s.seconds += now() - start;
}

}  // namespace emit_compile

#undef EMIT_COMPILE_UNCOVERED

#endif  // CLIPARSE_FUZZ_EMIT_COMPILE_H
