// Invariant checks of the fuzz targets: a failed check names itself on
// standard error and aborts, which libFuzzer and the replay runs report.
#ifndef CLIPARSE_FUZZ_CHECK_H
#define CLIPARSE_FUZZ_CHECK_H

#include <stdio.h>
#include <stdlib.h>

#define FUZZ_CHECK(cond)                                                     \
    do {                                                                     \
        if (!(cond)) {                                                       \
            fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__,       \
                    __LINE__, #cond);                                        \
            abort();                                                         \
        }                                                                    \
    } while (0)

#endif  // CLIPARSE_FUZZ_CHECK_H
