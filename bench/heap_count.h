/* Counts the heap calls of the process while counting is on: the bench
 * binaries interpose malloc, calloc, realloc and free (heap_count.c). */
#ifndef CLIPARSE_BENCH_HEAP_COUNT_H
#define CLIPARSE_BENCH_HEAP_COUNT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct heap_counts {
    unsigned long allocations; /* malloc, calloc and realloc calls */
    unsigned long frees;       /* free calls with a non-null pointer */
    unsigned long bytes;       /* bytes requested by those allocations */
} heap_counts_t;

void heap_count_start(void);
void heap_count_stop(void);
/* The counts gathered so far (counting on or off). */
heap_counts_t heap_count_read(void);

#ifdef __cplusplus
}
#endif

#endif
