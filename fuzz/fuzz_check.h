// Invariant checks of the fuzz targets: a failed check names itself on
// standard error and aborts, which libFuzzer and the replay runs report.
#ifndef CLIPARSE_FUZZ_CHECK_H
#define CLIPARSE_FUZZ_CHECK_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#define FUZZ_CHECK(cond)                                               \
    do {                                                               \
        if (!(cond)) {                                                 \
            fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, \
                    __LINE__, #cond);                                  \
            abort();                                                   \
        }                                                              \
    } while (0)

// A hash of the input's bytes (FNV-1a), from which a target chooses the
// inputs that get a check too costly for all of them: chosen so, a finding
// reproduces from its input alone.
inline uint32_t fuzz_hash(const unsigned char *data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

// The replay programs (the corpora as tests) run each input once, so they
// make every sampled check on every input; what the fuzzer found still
// fails there.
#ifdef CLIPARSE_FUZZ_REPLAY
constexpr bool fuzz_replay = true;
#else
constexpr bool fuzz_replay = false;
#endif

// Splits fuzz input into at most max_lines lines at '\n' and hands each to
// take(line) as the C text it would be (cut at its first NUL).
template <typename Take>
void fuzz_for_each_line(const unsigned char *data, size_t size,
                        size_t max_lines, Take take) {
    std::string rest(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    for (size_t n = 0; n < max_lines && start <= rest.size(); n++) {
        size_t end = rest.find('\n', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string line = rest.substr(start, end - start);
        line.resize(strlen(line.c_str()));
        take(line);
        start = end + 1;
    }
}

#endif  // CLIPARSE_FUZZ_CHECK_H
