/* The record layouts as a C11 client sees them, and a C client linked
 * against the shared library. */
#include <assert.h>
#include <stddef.h>
#include <string.h>

#include "cliparse.h"
#include "layout_checks.h"

int main(void) {
    char buffer[64];
    parser_config_t context;
    memset(&context, 0, sizeof context);
    parser_init_config(&context);
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    if (parser_convert_to_words("show version", &context) != PARSER_SUCCESS)
        return 1;
    if (context.word_count != 3 || strcmp(context.words[1], "version") != 0)
        return 1;
    return parser_init();
}
