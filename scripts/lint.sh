#!/bin/bash
# Checks that every C and C++ source keeps the layout of .clang-format, then
# runs clang-tidy (the checks of .clang-tidy) on the library's sources and
# the grammar tools' (tools/: the compiler, the checker, the loader) with the
# compile commands of a build tree configured from a preset.
#   scripts/lint.sh [BUILD_DIR]     (default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-release}"
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "lint: clang-tidy is missing (scripts/deps.sh test)" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] ||
    { echo "lint: no $build/compile_commands.json (cmake --preset release)" >&2; exit 1; }

format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "lint: clang-format is missing (scripts/deps.sh test)" >&2; exit 1; }
echo "== clang-format"
find include parser tools tests fuzz bench examples -name '*.[ch]' -o -name '*.cpp' |
    sort | xargs "$format" --dry-run --Werror

echo "== clang-tidy on the library and the grammar tools"
log=$(mktemp)
db=$(mktemp -d)
trap 'rm -rf "$log" "$db"' EXIT
# The build's commands without GCC's code-layout options (cmake/size.cmake),
# which clang does not know.
sed -E 's/ -f(no-reorder-blocks-and-partition|align-functions=1|align-jumps=1)//g' \
    "$build/compile_commands.json" >"$db/compile_commands.json"
sources=$(ls parser/*/*.cpp tools/*/*.cpp)
if ! echo "$sources" | xargs -P 8 -n 1 "$tidy" -p "$db" --quiet >"$log" 2>&1; then
    grep -E 'warning:|error:' -A 3 "$log" >&2 || cat "$log" >&2
    exit 1
fi
echo "clang-tidy: $(echo "$sources" | wc -l) sources clean"
