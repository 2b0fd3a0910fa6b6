// The line editor: display, keys, history, completion keys and the
// read-and-parse front ends.
#include "cliparse.h"
#include "parser_private.h"
