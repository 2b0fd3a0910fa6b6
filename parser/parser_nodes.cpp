// Node types: the five operations of each built-in node type and the
// generated subtrees.
#include "cliparse.h"
#include "parser_private.h"
