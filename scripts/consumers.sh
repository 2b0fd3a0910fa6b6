# Builds the clients of tests/consumer/ against an installed cliparse and
# runs them; sourced by scripts/check-install.sh (a temporary prefix) and
# scripts/check-packages.sh (the Debian packages on the system paths).
#   check_consumers WORK VERSION [PREFIX LIBDIR]
# Without PREFIX the tools find everything on their own search paths, and
# the programs run without LD_LIBRARY_PATH.  Every client must run and
# print the installed release; the static ones must not need libcliparse.so.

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

# consumer_pc_build OUTPUT MODULE [PKG-CONFIG OPTION...]: client.c built
# with a plain compiler command and the flags pkg-config gives; as C++ when
# OUTPUT ends in -cxx.
consumer_pc_build() {
    local out="$1" module="$2" cflags libs; shift 2
    local -a compiler=(cc "${strict[@]}")
    [[ "$out" != *-cxx ]] || compiler=(c++ -x c++ "${strict_cxx[@]}")
    cflags=$("${env[@]}" pkg-config --cflags "$module") &&
        libs=$("${env[@]}" pkg-config "$@" --libs "$module") ||
        consumer_fail "pkg-config knows no $module"
    # shellcheck disable=SC2086  # the flags are words
    "${compiler[@]}" $cflags "$work/client.c" -x none $libs -o "$out" ||
        consumer_fail "the $module client does not build"
}

check_consumers() {
    local work="$1" prefix="${3:-}" libdir="${4:-}"
    consumer_version="$2"
    mkdir -p "$work"
    cp "$consumer_src"/* "$work/"
    local -a env=(env -u PKG_CONFIG_PATH -u CMAKE_PREFIX_PATH -u LD_LIBRARY_PATH)
    local -a cmake_prefix=()
    if [ -n "$prefix" ]; then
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
    consumer_pc_build "$work/client-pc" cliparse
    consumer_run pkg-config "${env[@]}" "$work/client-pc"
    [ "$(consumer_needs "$work/client-pc")" = "libcliparse.so.0 " ] ||
        consumer_fail "pkg-config client needs '$(consumer_needs "$work/client-pc")'"
    consumer_pc_build "$work/client-pc-static" cliparse-static --static
    consumer_run cliparse-static "${env[@]}" "$work/client-pc-static"
    [ -z "$(consumer_needs "$work/client-pc-static")" ] ||
        consumer_fail "static client needs '$(consumer_needs "$work/client-pc-static")'"
    # The same client as C++, under a C++ program's strict warnings.
    consumer_pc_build "$work/client-cxx" cliparse
    consumer_run "C++ pkg-config" "${env[@]}" "$work/client-cxx"

    # 2. A CMake project with find_package(cliparse).
    "${env[@]}" cmake -S "$work" -B "$work/build" "${cmake_prefix[@]}" \
        -DCMAKE_C_STANDARD=99 -DCMAKE_C_FLAGS="${strict[*]:1}" >/dev/null
    "${env[@]}" cmake --build "$work/build" >/dev/null
    consumer_run find_package "${env[@]}" "$work/build/client_shared"
    consumer_run "find_package static" "${env[@]}" "$work/build/client_static"
    [ -z "$(consumer_needs "$work/build/client_static")" ] ||
        consumer_fail "static CMake client needs libcliparse"
}
