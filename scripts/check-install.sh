#!/bin/bash
# Installs the library from build/ into a temporary prefix and builds a small
# C client outside the tree against the installed copy, twice: with
# pkg-config and a plain compiler command, and with find_package(cliparse)
# (shared and static targets).  Every client must run and report the
# installed release.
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
