// Fuzz target: the parse driver on a grammar with every node type (nested
// and self-containing subtrees, loop checks, a generated subtree and a
// dynamic head), in both modes and with a random word limit, followed by
// what completion and help do with the place where the parse stopped:
// counting, maximal expansion, both listings and the help for that level,
// and finally the simple front end.
//
// Input: byte 0 holds flags (bit 0 alternate syntax, bit 1 level 15, bits
// 2-3 the generator's behaviour, bits 4-5 how many candidates the dynamic
// head reports, bit 6 verbose, bit 7 full trace), byte 1 the word limit,
// byte 2 the buffer size (bits 0-1 mode, the rest a parameter), then lines
// separated by '\n'.
//
// The checks after every call are those of fuzz_parse.h.
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "../tests/reliability/reliability_grammar.h"
#include "cliparse.h"
#include "fuzz_check.h"
#include "fuzz_parse.h"

constexpr size_t kMaxLines = 6;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    static const int kCandidates[4] = {2, 0, PARSER_MAX_CANDIDATES, 1000};
    fuzz_parse::Shape shape;
    int alt_syntax = data[0] & 1;
    int level = (data[0] & 2) != 0 ? 15 : 0;
    reliability::hostile().generator = (data[0] >> 2) & 3;
    reliability::hostile().candidates = kCandidates[(data[0] >> 4) & 3];
    shape.verbose = (data[0] >> 6) & 1;
    parser_debug_level = (data[0] & 0x80) != 0 ? 9 : 0;
    shape.word_limit = data[1] % 64;
    shape.size_mode = data[2] & 3;
    shape.size_param = data[2] >> 2;

    fuzz_parse::use_sink();

    fuzz_parse::run_lines(&reliability::kTree, &reliability::kTree, alt_syntax,
                          level, data + 3, size - 3, kMaxLines, shape);
    return 0;
}
