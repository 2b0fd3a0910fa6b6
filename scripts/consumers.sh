# Builds the clients of tests/consumer/ against an installed cliparse and
# runs them; sourced by scripts/check-install.sh (a temporary prefix) and
# scripts/check-packages.sh (the Debian packages on the system paths).
#   check_consumers WORK VERSION [PREFIX LIBDIR]
# Without PREFIX the tools find everything on their own search paths, and
# the programs run without LD_LIBRARY_PATH (and cliparse-gen is on PATH).  Every client must run and
# print the installed release (the loader-only one, which calls nothing of
# libcliparse, its grammar's mode); the static ones must not need
# libcliparse.so.

consumer_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/consumer" && pwd)

consumer_fail() { echo "consumer check: $*" >&2; exit 1; }

# consumer_run WHAT PROGRAM [ARG...]: the program prints "cliparse VERSION".
consumer_run() {
    local what="$1" out; shift
    out=$("$@") || consumer_fail "$what client failed"
    [ "$out" = "cliparse $consumer_version" ] ||
        consumer_fail "$what client printed '$out', not 'cliparse $consumer_version'"
    echo "$what client: $out"
}

# consumer_needs PROGRAM: the libcliparse* libraries the program needs.
consumer_needs() {
    readelf -d "$1" | sed -n 's/.*NEEDED.*\[\(libcliparse[^]]*\)\]/\1/p' | tr '\n' ' '
}

# consumer_cc OUTPUT "PKG-CONFIG ARGS" COMPILER-ARG...: a program built with
# a plain compiler command and the flags pkg-config gives for the module;
# as C++ when OUTPUT ends in -cxx.
consumer_cc() {
    local out="$1" pc="$2" cflags libs; shift 2
    local -a compiler=(cc "${strict[@]}")
    [[ "$out" != *-cxx ]] || compiler=(c++ -x c++ "${strict_cxx[@]}")
    # shellcheck disable=SC2086  # the arguments and flags are words
    cflags=$("${env[@]}" pkg-config --cflags $pc) &&
        libs=$("${env[@]}" pkg-config --libs $pc) ||
        consumer_fail "pkg-config knows no $pc"
    # shellcheck disable=SC2086
    "${compiler[@]}" $cflags "$@" -x none $libs -o "$out" ||
        consumer_fail "$(basename "$out") does not build with pkg-config $pc"
}

check_consumers() {
    local work="$1" prefix="${3:-}" libdir="${4:-}"
    consumer_version="$2"
    mkdir -p "$work"
    cp "$consumer_src"/* "$work/"
    local -a env=(env -u PKG_CONFIG_PATH -u CMAKE_PREFIX_PATH -u LD_LIBRARY_PATH)
    local -a cmake_prefix=()
    local gen=cliparse-gen
    if [ -n "$prefix" ]; then
        gen=$prefix/bin/cliparse-gen
        env+=(PKG_CONFIG_PATH="$libdir/pkgconfig" LD_LIBRARY_PATH="$libdir")
        cmake_prefix=(-DCMAKE_PREFIX_PATH="$prefix")
    fi
    # A consumer's own warnings, as strict as it likes, stay quiet.
    local -a strict=(-std=c99 -pedantic -Wall -Wextra -Werror -Wshadow
                     -Wconversion -Wsign-conversion -Wcast-qual -Wundef
                     -Wstrict-prototypes -Wmissing-prototypes -Wredundant-decls)
    local -a strict_cxx=(-std=c++17 -pedantic -Wall -Wextra -Werror -Wshadow
                         -Wconversion -Wsign-conversion -Wcast-qual -Wundef
                         -Wold-style-cast -Wzero-as-null-pointer-constant
                         -Wuseless-cast -Wredundant-decls)

    # 1. pkg-config and a plain compiler command: shared, then static.
    consumer_cc "$work/client-pc" cliparse "$work/client.c"
    consumer_run pkg-config "${env[@]}" "$work/client-pc"
    [ "$(consumer_needs "$work/client-pc")" = "libcliparse.so.0 " ] ||
        consumer_fail "pkg-config client needs '$(consumer_needs "$work/client-pc")'"
    consumer_cc "$work/client-pc-static" "--static cliparse-static" "$work/client.c"
    consumer_run cliparse-static "${env[@]}" "$work/client-pc-static"
    [ -z "$(consumer_needs "$work/client-pc-static")" ] ||
        consumer_fail "static client needs '$(consumer_needs "$work/client-pc-static")'"
    # The same client as C++, under a C++ program's strict warnings.
    consumer_cc "$work/client-cxx" cliparse "$work/client.c"
    consumer_run "C++ pkg-config" "${env[@]}" "$work/client-cxx"

    # 2. A CMake project with find_package(cliparse).
    "${env[@]}" cmake -S "$work" -B "$work/build" "${cmake_prefix[@]}" \
        -DCMAKE_C_STANDARD=99 -DCMAKE_C_FLAGS="${strict[*]:1}" >/dev/null
    "${env[@]}" cmake --build "$work/build" >/dev/null
    consumer_run find_package "${env[@]}" "$work/build/client_shared"
    consumer_run "find_package static" "${env[@]}" "$work/build/client_static"
    [ -z "$(consumer_needs "$work/build/client_static")" ] ||
        consumer_fail "static CMake client needs libcliparse"

    # 3. A grammar client: its commands in shell.cli, compiled by the
    # installed cliparse-gen (through cliparse_add_grammar above, and run by
    # hand for pkg-config), or loaded at run time through libcliparse-grammar.
    consumer_run cliparse_add_grammar "${env[@]}" "$work/build/shell"
    # The grammar's test file, through cliparse_add_grammar_test.
    (cd "$work/build" && "${env[@]}" ctest --output-on-failure >"$work/ctest.log" 2>&1) ||
        consumer_fail "cliparse_add_grammar_test: $(cat "$work/ctest.log")"
    grep -q "1 tests passed\|100% tests passed" "$work/ctest.log" ||
        consumer_fail "cliparse_add_grammar_test ran no test: $(cat "$work/ctest.log")"
    echo "cliparse_add_grammar_test: the grammar's test file passed"
    mkdir -p "$work/gen"
    "${env[@]}" "$gen" "$work/shell.cli" -o "$work/gen/shell.c" \
        --header "$work/gen/shell.h" || consumer_fail "$gen failed"
    consumer_cc "$work/shell-pc" cliparse -I"$work/gen" "$work/shell.c" \
        "$work/gen/shell.c"
    consumer_run "cliparse-gen with pkg-config" "${env[@]}" "$work/shell-pc"
    consumer_cc "$work/shell-loaded" cliparse-grammar -DLOADED "$work/shell.c"
    consumer_run libcliparse-grammar "${env[@]}" "$work/shell-loaded" "$work/shell.cli"

    # 4. A client of the loader alone, linked as needed with the README's
    # rpath to the libraries' directory and run without LD_LIBRARY_PATH: it
    # needs libcliparse only through libcliparse-grammar, which finds it
    # beside itself.
    local loader_libdir out
    loader_libdir=$("${env[@]}" pkg-config --variable=libdir cliparse-grammar)
    consumer_cc "$work/loader-only" cliparse-grammar -Wl,--as-needed \
        -Wl,-rpath,"$loader_libdir" "$work/loader.c"
    [ "$(consumer_needs "$work/loader-only")" = "libcliparse-grammar.so.0 " ] ||
        consumer_fail "loader client needs '$(consumer_needs "$work/loader-only")'"
    out=$(env -u LD_LIBRARY_PATH "$work/loader-only" "$work/shell.cli") ||
        consumer_fail "loader client failed with its rpath alone"
    [ "$out" = "mode exec, prompt 'client> '" ] ||
        consumer_fail "loader client printed '$out'"
    echo "loader client: $out"
}
