// The clean-up of every node type whose results own nothing: one function
// under each type's name.  The node types name it to the engine when the
// library is loaded, so that the results clean-up need not call it for
// every entry of every line (basic.cpp names it).
// May call: nothing.

#include "cliparse.h"

// The keyword's is the one body; the others are its aliases (an alias must
// name a defined symbol of external linkage, which the public one is).
void parser_sub_cleanup_keyword(parser_result_t * /*entry*/,
                                parser_config_t * /*context*/) {}

#define CLIPARSE_KEEPS_NOTHING(type)                         \
    void parser_sub_cleanup_##type(parser_result_t *entry,   \
                                   parser_config_t *context) \
        __attribute__((alias("parser_sub_cleanup_keyword")))

CLIPARSE_KEEPS_NOTHING(string);
CLIPARSE_KEEPS_NOTHING(boolean);
CLIPARSE_KEEPS_NOTHING(end_of_line);
CLIPARSE_KEEPS_NOTHING(unsigned_number);
CLIPARSE_KEEPS_NOTHING(signed_number);
CLIPARSE_KEEPS_NOTHING(address);
CLIPARSE_KEEPS_NOTHING(ipaddress);
CLIPARSE_KEEPS_NOTHING(ipmask);
CLIPARSE_KEEPS_NOTHING(ethaddress);
CLIPARSE_KEEPS_NOTHING(dynamic);

#undef CLIPARSE_KEEPS_NOTHING
