#!/bin/bash
# Builds the Debian packages (cpack --preset package, in build-package/),
# checks what each holds and depends on, installs them on this machine with
# apt, builds and runs the clients of tests/consumer/ against the installed
# packages only, and removes again every package the installation added.
# It needs root and apt; without them, or when a cliparse package is
# installed already (it is not this check's to replace), it skips (exit 77).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
. scripts/consumers.sh

skip() { echo "$*"; exit 77; }
fail() { echo "package check: $*" >&2; exit 1; }

packages=(libcliparse0 libcliparse-grammar0 cliparse-tools libcliparse-dev)
installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]; }
# Every package dpkg knows in some state other than not installed.
known() { dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 != "not-installed" {print $2}' | sort; }

[ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null ||
    skip "installing packages needs root and apt-get"
# Checks from several clones on one machine take turns: one's installation
# would otherwise be another's "installed already", or be removed under it.
exec 9>/var/lock/cliparse-package-check.lock
flock 9
for p in "${packages[@]}"; do
    ! grep -qx "$p" <<<"$(known)" || skip "$p is on this machine already"
done

echo "== Debian packages"
rm -rf build-package/packages
cmake --preset package >/dev/null
cmake --build --preset package >/dev/null
cpack --preset package >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb() { echo "$src/build-package/packages/$1_${version}_$arch.deb"; }
for p in "${packages[@]}"; do
    [ -f "$(deb "$p")" ] || fail "no $(basename "$(deb "$p")")"
done

# has PACKAGE PATH...: the package holds each path; lacks: none of them.
# (The lists are read whole first: grep -q ends a pipe early.)
contents() { dpkg-deb -c "$(deb "$1")" | awk '{print $6}' | sed 's|^\./|/|'; }
has() {
    local p="$1" f list; shift
    list=$(contents "$p")
    for f; do grep -qx "$f" <<<"$list" || fail "$p lacks $f"; done
}
lacks() {
    local p="$1" f list; shift
    list=$(contents "$p")
    for f; do ! grep -q "$f" <<<"$list" || fail "$p holds $f"; done
}
depends() { dpkg-deb -f "$(deb "$1")" Depends; }

lib=/usr/lib/$multiarch
has libcliparse0 "$lib/libcliparse.so.0" "$lib/libcliparse.so.$version"
lacks libcliparse0 /usr/include "$lib/libcliparse.so\$" "$lib/libcliparse.a"
has libcliparse-dev /usr/include/cliparse.h "$lib/libcliparse.so" \
    "$lib/libcliparse.a" "$lib/pkgconfig/cliparse.pc" \
    "$lib/pkgconfig/cliparse-static.pc" "$lib/cmake/cliparse/cliparseConfig.cmake" \
    /usr/share/doc/cliparse/api/index.html
lacks libcliparse-dev "$lib/libcliparse.so.0" /usr/bin
has libcliparse-grammar0 "$lib/libcliparse-grammar.so.0"
has libcliparse-dev /usr/include/cliparse_grammar.h "$lib/libcliparse-grammar.so" \
    "$lib/libcliparse-grammar.a" "$lib/pkgconfig/cliparse-grammar.pc" \
    "$lib/cmake/cliparse/CliparseGrammar.cmake"
has cliparse-tools /usr/bin/cliparse-gen /usr/bin/cliparse-try \
    /usr/share/man/man1/cliparse-gen.1 /usr/share/man/man1/cliparse-try.1
# The runtime library needs only libc; programs built against it depend on
# this release or a later one of the same SONAME (its shlibs file).
[[ "$(depends libcliparse0)" =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] ||
    fail "libcliparse0 depends on '$(depends libcliparse0)'"
for p in libcliparse0 libcliparse-grammar0; do
    shlibs=$(dpkg-deb --ctrl-tarfile "$(deb "$p")" | tar -xO ./shlibs)
    [ "$shlibs" = "${p%0} 0 $p (>= $version)" ] ||
        fail "$p's shlibs file says '$shlibs'"
done
# needs PACKAGE DEPENDENCY...: each is one of the package's dependencies.
needs() {
    local p="$1" d; shift
    for d; do
        [[ ", $(depends "$p"), " == *", $d, "* ]] ||
            fail "$p depends on '$(depends "$p")', not on '$d'"
    done
}
# The loader and the development files belong to the very same release.
needs libcliparse-grammar0 "libcliparse0 (= $version)"
needs libcliparse-dev "libcliparse0 (= $version)" \
    "libcliparse-grammar0 (= $version)" "cliparse-tools (= $version)"
# The compiler links the library statically.
[[ "$(depends cliparse-tools)" != *libcliparse* ]] ||
    fail "cliparse-tools depends on '$(depends cliparse-tools)'"
echo "packages: ${packages[*]} $version ($arch)"

# Install them; whatever the installation adds is removed on the way out.
before=$(mktemp)
work=$(mktemp -d)
known >"$before"
remove_added() {
    local added
    added=$(known | comm -13 "$before" -)
    if [ -n "$added" ]; then
        # shellcheck disable=SC2086  # one package name per word
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $added >/dev/null ||
            echo "package check: could not remove $added" >&2
    fi
    rm -rf "$before" "$work"
}
trap remove_added EXIT
debs=()
for p in "${packages[@]}"; do debs+=("$(deb "$p")"); done
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${debs[@]}" >/dev/null
for p in "${packages[@]}"; do installed "$p" || fail "$p did not install"; done
# Every file arrived as its package's checksums say.
dpkg --verify "${packages[@]}" || fail "dpkg --verify: installed files differ"

# The installed files name no place of this tree.
leaks=$(dpkg -L "${packages[@]}" | while read -r f; do
    [ -f "$f" ] && grep -lF "$src" "$f" || true
done)
[ -z "$leaks" ] || fail "installed files name the build tree: $leaks"

[ "$(command -v cliparse-gen)" = /usr/bin/cliparse-gen ] ||
    fail "cliparse-gen is not on PATH"
./tests/man/check_man_page.sh /usr/bin/cliparse-gen /usr/share/man/man1/cliparse-gen.1

# Clients built on a machine that has only the packages, from outside the tree.
(cd "$work" && check_consumers "$work/consumer" "$version")

trap - EXIT
remove_added
for p in "${packages[@]}"; do ! installed "$p" || fail "$p is still installed"; done
[ ! -e /usr/include/cliparse.h ] || fail "/usr/include/cliparse.h is left behind"
echo "packages removed"
