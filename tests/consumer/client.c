/* A plain C99 client of the installed library. */
#include <cliparse.h>
#include <stdio.h>
#include <string.h>

/* Exercises the library one call group at a time and returns a different code, 1 to 4, for the
   first check that fails, or 0. */
int main(void) {
    char buffer[64];
    parser_config_t context;
    uint32_t address = 0;
    list_t *list;

    if (parser_init() != 0)
        return 1;
    memset(&context, 0, sizeof context);
    parser_init_config(&context);
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    /* Three words give a count of 4: "eth0" is at index 2, with one more entry counted after it. */
    if (parser_convert_to_words("show interfaces eth0", &context) !=
            PARSER_SUCCESS ||
        context.word_count != 4 || strcmp(context.words[2], "eth0") != 0)
        return 2;
    list = list_create("client list", 0);
    if (list == NULL)
        return 3;
    list_destroy(list);
    if (!ascii_to_ipaddress("192.0.2.1", &address) || address != 0xC0000201u)
        return 4;
    printf("cliparse %s\n", parser_build_stamp.release);
    return 0;
}
