// Output services and platform: what every layer above may use.  Nothing
// here is exported; this header includes only the public one.
#ifndef CLIPARSE_BASE_PRIVATE_H
#define CLIPARSE_BASE_PRIVATE_H

#include "cliparse.h"

// A trace line prints when parser_debug_level is at least its threshold.
inline bool parser_trace(int threshold) {
    return parser_debug_level >= threshold;
}

// The text, or the empty text for null (messages print no "(null)").
inline const char *text_or_empty(const char *text) {
    return text != nullptr ? text : "";
}

// True when the sticky output error says the output is gone for good (a
// closed pipe or socket, a closed descriptor): the editor then ends its
// read as at the end of input.
bool base_output_closed();

#endif  // CLIPARSE_BASE_PRIVATE_H
