// hello_shell.cpp - the guide's first shell as a C++17 client: the same
// hello.cli, the same generated header (it declares the callbacks with C
// linkage, so these definitions get it too), C++ inside the actions.
#include <cstdio>
#include <string>
#include <vector>

#include "cliparse.h"
#include "hello.h"  // generated from hello.cli

namespace {

std::string greeting = "Hello, world";
bool running = true;

}  // namespace

// Nothing may throw out of an action: the library is C, built without
// exceptions (std::string throws only when memory runs out).
void show_greeting(parser_config_t *, parser_results_t *, void *) {
    parser_printf("%s\n", greeting.c_str());
}

void set_greeting(parser_config_t *, const set_greeting_args *args, void *) {
    greeting = args->text;
}

void repeat_greeting(parser_config_t *, const repeat_greeting_args *args,
                     void *) {
    for (uint64_t i = 0; i < args->times; i++)
        parser_printf("%s\n", greeting.c_str());
}

void leave(parser_config_t *, parser_results_t *, void *) { running = false; }

int main() {
    std::vector<char> buffer(256), line(200);
    parser_config_t context{};
    editor_config_t editor{};

    parser_init();
    parser_init_config(&context);
    context.buffer = buffer.data();
    context.buffer_size = static_cast<uint32_t>(buffer.size());
    context.level = 0;
    context.tree = &hello_exec_tree;

    editor_init_config(&editor);
    editor.line = line.data();
    editor.line_max = static_cast<int32_t>(line.size()) - 1;
    editor.prompt = hello_modes[0].prompt;
    editor.idle_hook = [] { std::fflush(stdout); };
    editor_save_tty_state(&editor);
    editor_catch_signals(&editor);

    while (running && editor.eof == 0)
        editor_read_and_parse(&context, &editor);
    std::fflush(stdout);
    editor_cleanup_config(&editor);
    return 0;
}
