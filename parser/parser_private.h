// Declarations shared by the library's units (and reached by its tests);
// nothing here is exported.
#ifndef CLIPARSE_PARSER_PRIVATE_H
#define CLIPARSE_PARSER_PRIVATE_H

#include "cliparse.h"

// A trace line prints when parser_debug_level is at least its threshold.
inline bool parser_trace(int threshold) {
    return parser_debug_level >= threshold;
}

#endif  // CLIPARSE_PARSER_PRIVATE_H
