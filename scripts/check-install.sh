#!/bin/bash
# Installs the library from build/ into a temporary prefix and builds a small
# C client outside the tree against the installed copy, twice: with
# pkg-config and a plain compiler command, and with find_package(cliparse)
# (shared and static targets).  Every client must run and report the
# installed release.  Then a grammar client: its commands in a .cli file,
# compiled by the installed cliparse-gen through cliparse_add_grammar and,
# for pkg-config users, by running the tool directly; and the same file
# loaded at run time through libcliparse-grammar.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=${1:-build}

echo "== install check"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }

[ -f "$prefix/include/cliparse.h" ] || fail "header not installed"
[ -f "$prefix/include/cliparse_grammar.h" ] || fail "grammar header not installed"
[ -x "$prefix/bin/cliparse-gen" ] || fail "cliparse-gen not installed"
pc=$(find "$prefix" -name cliparse.pc -print -quit)
[ -n "$pc" ] || fail "cliparse.pc not installed"
libdir=$(dirname "$(dirname "$pc")")
[ -f "$libdir/libcliparse.a" ] || fail "static library not installed"
soname=$(readelf -d "$libdir/libcliparse.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = "libcliparse.so.0" ] || fail "SONAME is '$soname'"
[ -e "$libdir/$soname" ] || fail "$soname not installed"

# The client: plain C99, only the header and the library.
mkdir -p "$work/client"
cat > "$work/client/client.c" <<'C'
#include <stdio.h>
#include <string.h>

#include <cliparse.h>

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
    if (parser_convert_to_words("show interfaces eth0", &context) !=
            PARSER_SUCCESS || context.word_count != 4 ||
        strcmp(context.words[2], "eth0") != 0)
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
C

expect="cliparse $version"
check_run() {
    local what="$1"; shift
    local out
    out=$("$@") || fail "$what client failed"
    [ "$out" = "$expect" ] || fail "$what client printed '$out', not '$expect'"
    echo "$what client: $out"
}

# 1. pkg-config and a plain compiler command.
export PKG_CONFIG_PATH="$(dirname "$pc")"
cc -std=c99 -Wall -Wextra -Werror -pedantic \
    $(pkg-config --cflags cliparse) "$work/client/client.c" \
    $(pkg-config --libs cliparse) -o "$work/client/client-pc"
LD_LIBRARY_PATH="$libdir" check_run pkg-config "$work/client/client-pc"
needed=$(readelf -d "$work/client/client-pc" | sed -n 's/.*NEEDED.*\[\(libcliparse[^]]*\)\]/\1/p')
[ "$needed" = "$soname" ] || fail "pkg-config client needs '$needed'"

# 2. A CMake project with find_package(cliparse).
cat > "$work/client/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.16)
project(cliparse_client LANGUAGES C)
find_package(cliparse 0 REQUIRED CONFIG)
add_executable(client_shared client.c)
target_link_libraries(client_shared PRIVATE cliparse::cliparse)
add_executable(client_static client.c)
target_link_libraries(client_static PRIVATE cliparse::cliparse_static)
CM
unset PKG_CONFIG_PATH
cmake -S "$work/client" -B "$work/client/build" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_STANDARD=99 \
    -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/client/build" >/dev/null
check_run find_package "$work/client/build/client_shared"
check_run "find_package static" "$work/client/build/client_static"

# 3. A grammar client: the same C source against the compiled grammar and
# against the run-time loader.
cat > "$work/client/shell.cli" <<'CLI'
mode exec prompt "client> " {
    show "Show" release "The installed release" -> show_release
    set "Set" level "Trace level" <0-9>:level "Level" -> set_level
}
CLI
cat > "$work/client/shell.c" <<'C'
#include <stdio.h>
#include <string.h>

#include <cliparse.h>
#ifdef LOADED
#include <cliparse_grammar.h>
#else
#include "shell.h"
#endif

static int level = -1;

/* The end of a command writes a newline; the check wants only its line. */
static int quiet_putchar(int c) {
    return c;
}

void show_release(parser_config_t *context, parser_results_t *results, void *arg) {
    (void)context, (void)results, (void)arg;
}

#ifdef LOADED
static void set_level_entries(parser_config_t *context, parser_results_t *results, void *arg) {
    (void)context, (void)arg;
    level = (int)results->entries[0].value.u64;
}
#else
void set_level(parser_config_t *context, const struct set_level_args *args, void *arg) {
    (void)context, (void)arg;
    level = (int)args->level;
}
#endif

int main(int argc, char **argv) {
    static char buffer[128];
    static parser_config_t context;
    const parser_tree_t *tree;
#ifdef LOADED
    static const cliparse_symbol_t symbols[] = {
        CLIPARSE_ACTION("show_release", show_release),
        CLIPARSE_ACTION("set_level", set_level_entries),
    };
    cliparse_grammar_t *grammar = cliparse_grammar_load(argv[1], NULL, 0, symbols, 2, NULL, NULL);
    if (grammar == NULL)
        return 1;
    tree = cliparse_grammar_tree(grammar, "exec");
#else
    (void)argv;
    tree = shell_modes[0].tree;
#endif
    (void)argc;
    parser_init();
    {
        parser_io_vector_t io = { NULL, quiet_putchar, NULL };
        parser_io_vector_set(&io);
    }
    parser_init_config(&context);
    context.buffer = buffer;
    context.buffer_size = sizeof buffer;
    context.tree = tree;
    if (parser_parse_string("se le 7", &context, 0) != PARSER_SUCCESS || level != 7)
        return 2;
#ifdef LOADED
    cliparse_grammar_free(grammar);
#endif
    parser_io_vector_set(NULL);
    printf("cliparse %s\n", parser_build_stamp.release);
    return 0;
}
C
cat > "$work/client/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.20)
project(cliparse_grammar_client LANGUAGES C)
find_package(cliparse 0 REQUIRED CONFIG)
add_executable(shell shell.c)
target_link_libraries(shell PRIVATE cliparse::cliparse)
cliparse_add_grammar(shell shell.cli WERROR)
CM
rm -rf "$work/client/build"
cmake -S "$work/client" -B "$work/client/build" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_STANDARD=99 \
    -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/client/build" >/dev/null
check_run cliparse_add_grammar "$work/client/build/shell"

export PKG_CONFIG_PATH="$(dirname "$pc")"
mkdir -p "$work/client/pc"
"$prefix/bin/cliparse-gen" "$work/client/shell.cli" -o "$work/client/pc/shell.c" \
    --header "$work/client/pc/shell.h"
cc -std=c99 -Wall -Wextra -Werror -pedantic -I"$work/client/pc" \
    $(pkg-config --cflags cliparse) "$work/client/shell.c" "$work/client/pc/shell.c" \
    $(pkg-config --libs cliparse) -o "$work/client/shell-pc"
LD_LIBRARY_PATH="$libdir" check_run "cliparse-gen with pkg-config" "$work/client/shell-pc"
cc -std=c99 -Wall -Wextra -Werror -pedantic -DLOADED \
    $(pkg-config --cflags cliparse-grammar) "$work/client/shell.c" \
    $(pkg-config --libs cliparse-grammar) -o "$work/client/shell-loaded"
LD_LIBRARY_PATH="$libdir" check_run "libcliparse-grammar" "$work/client/shell-loaded" \
    "$work/client/shell.cli"
