/* Reads one line with the library's editor, as the pseudo-terminal
 * driver (../shared/bench/editor/ptydrive.py) expects: the prompt "> ",
 * one line, then "GOT[<line>]".  The editor writes through the standard
 * output fallback of the I/O vector and reads the terminal on descriptor 0. */
#include <stdio.h>
#include <string.h>

#include "cliparse.h"

int main(void) {
    static parser_config_t context;
    static editor_config_t editor;
    static char buffer[512];
    static char line[256];

    setvbuf(stdout, NULL, _IONBF, 0);
    parser_init();
    parser_init_config(&context);
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    context.level = 15;
    editor_init_config(&editor);
    editor.line = line;
    editor.line_max = (int32_t)(sizeof line - 1);
    editor.prompt = "> ";
    editor_set_screen(&editor);
    editor_readline(&context, &editor);
    printf("\nGOT[%s]\n", line);
    editor_cleanup_config(&editor);
    return 0;
}
