#!/bin/bash
# Installs the library from a build tree (default build/) into a temporary
# prefix, checks what it installed, and builds and runs the clients of
# tests/consumer/ against the installed copy (scripts/consumers.sh): with
# pkg-config and a plain compiler command, shared and static, and with
# find_package(cliparse); and a grammar client, compiled by the installed
# cliparse-gen or loaded through libcliparse-grammar, and a client of the
# loader alone run with its rpath and no LD_LIBRARY_PATH.  Every client must
# run and report the installed release (the loader-only one its grammar's
# mode); the static ones must not need libcliparse.so.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
. scripts/consumers.sh

echo "== install check"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j 8 >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }

[ -f "$prefix/include/cliparse.h" ] || fail "header not installed"
[ -f "$prefix/include/cliparse_grammar.h" ] || fail "grammar header not installed"
[ -x "$prefix/bin/cliparse-gen" ] || fail "cliparse-gen not installed"
[ -x "$prefix/bin/cliparse-try" ] || fail "cliparse-try not installed"
[ -f "$prefix/share/man/man1/cliparse-gen.1" ] || fail "cliparse-gen.1 not installed"
[ -f "$prefix/share/man/man1/cliparse-try.1" ] || fail "cliparse-try.1 not installed"
pc=$(find "$prefix" -name cliparse.pc -print -quit)
[ -n "$pc" ] || fail "cliparse.pc not installed"
[ -f "$(dirname "$pc")/cliparse-static.pc" ] || fail "cliparse-static.pc not installed"
libdir=$(dirname "$(dirname "$pc")")
[ -f "$libdir/libcliparse.a" ] || fail "static library not installed"
soname=$(readelf -d "$libdir/libcliparse.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = "libcliparse.so.0" ] || fail "SONAME is '$soname'"
[ -e "$libdir/$soname" ] || fail "$soname not installed"

check_consumers "$work/consumer" "$version" "$prefix" "$libdir"
