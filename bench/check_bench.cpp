// The grammar checker's time on large grammars of one shape each (the
// shapes of tests/check/check_shapes.h: nested subtrees, alternatives of
// one list, keywords of one list, a chain through next, one subtree list
// entered from many commands), at 10^4 to 10^7
// nodes: check_bench [-m MAX_NODES] [-l LIMIT_SECONDS] [-f] [-s SHAPE].
// A size is skipped when the size before it, grown as fast as the sizes
// before it grew (at least tenfold), would take more than the limit
// (default 60 s).  -f
// builds each shape with its fault; -s runs one shape (0 to 4).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "check/check_shapes.h"

namespace {

struct Count {
    long findings = 0;
};

void count(int, const parser_node_t *, const char *, void *arg) {
    static_cast<Count *>(arg)->findings++;
}

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) +
           1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

int main(int argc, char **argv) {
    long max_nodes = 10000000;
    double limit = 60;
    bool fault = false;
    int only = -1;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-m") == 0 && i + 1 < argc)
            max_nodes = atol(argv[++i]);
        else if (strcmp(argv[i], "-l") == 0 && i + 1 < argc)
            limit = atof(argv[++i]);
        else if (strcmp(argv[i], "-s") == 0 && i + 1 < argc)
            only = atoi(argv[++i]);
        else if (strcmp(argv[i], "-f") == 0)
            fault = true;
        else {
            fprintf(stderr,
                    "usage: %s [-m MAX_NODES] [-l LIMIT_SECONDS] [-f] "
                    "[-s SHAPE]\n",
                    argv[0]);
            return 2;
        }
    }
    printf("%-22s %10s %12s %10s %10s\n", "shape", "nodes", "seconds",
           "ns a node", "findings");
    for (int s = 0; s < 5; s++) {
        if (only >= 0 && s != only)
            continue;
        auto shape = static_cast<check_shapes::Shape>(s);
        double before = 0, growth = 10;  // at least linear
        for (long n = 10000; n <= max_nodes; n *= 10) {
            if (before * growth > limit) {
                printf("%-22s %10ld %12s\n", check_shapes::name_of(shape), n,
                       "skipped");
                continue;
            }
            check_shapes::Grammar g(shape, static_cast<int>(n), fault);
            Count c;
            double start = now();
            parser_check_tree(g.tree(), 16, count, &c);
            double took = now() - start;
            printf("%-22s %10ld %12.4f %10.1f %10ld\n",
                   check_shapes::name_of(shape), n, took,
                   took * 1e9 / static_cast<double>(n), c.findings);
            fflush(stdout);
            if (before > 0 && took / before > 10)
                growth = took / before;
            before = took;
        }
    }
    return 0;
}
