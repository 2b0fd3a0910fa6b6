/* Compiled with -std=c99 -pedantic -Werror: the header stands alone. */
#include "cliparse.h"

typedef int cliparse_header_compiles;
