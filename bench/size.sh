#!/bin/bash
# The device library's size: `size` of libcliparse.so, its read-only
# sections (what `size` counts as text) grouped by kind, each folder of
# parser/ by its objects, the budget the size_budget test holds it to, and
# the libraries it needs at run time (libc only: no libstdc++, no libgcc_s).
#
# usage: bench/size.sh [BUILD_DIR]
#   BUILD_DIR  a configured build whose library is to be measured; default:
#              the release preset, configured and built in build-release/
# Exits 1 when the library needs anything but libc and its loader.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 1 ] || [ "${1:-}" = "-h" ]; then
    sed -n '7,10p' "$0" >&2; exit 2
fi
if [ $# -eq 1 ]; then
    build=$(cd "$1" && pwd)
    cmake --build "$build" --target cliparse >/dev/null
else
    build="$root/build-release"
    echo "== building the release preset ($build)"
    (cd "$root" && cmake --preset release >/dev/null &&
        cmake --build --preset release --target cliparse >/dev/null)
fi
lib="$build/libcliparse.so"
objects="$build/CMakeFiles/cliparse_objects.dir/parser"
for tool in size readelf; do
    command -v "$tool" >/dev/null || { echo "size.sh: $tool (binutils) is required" >&2; exit 2; }
done

text_of() { size "$@" | awk 'NR > 1 { t += $1 } END { print t + 0 }'; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

echo "== $lib ($(cache CMAKE_BUILD_TYPE), $(cache CMAKE_CXX_COMPILER))"
size "$lib" | sed 's/^/   /'

# Read-only sections by kind; readelf's "[Nr]" column is dropped first so
# that the name is the first field.
echo
echo "== text by section (bytes)"
readelf -SW "$lib" | sed -n 's/^ *\[ *[0-9]*\] //p' | while read -r name type addr off hex rest; do
    flags=$(awk '{ print $2 }' <<< "$rest")
    [[ $flags == *A* && $flags != *W* ]] || continue
    echo "$name $((16#$hex))"
done | awk '
    { n = $1
      if (n == ".text" || n == ".init" || n == ".fini") k = ".text (code)"
      else if (n == ".rodata") k = ".rodata (strings, tables)"
      else if (n ~ /^\.eh_frame/) k = ".eh_frame, .eh_frame_hdr (unwind tables)"
      else if (n ~ /^\.(dynsym|dynstr|gnu\.hash|gnu\.version)/) k = ".dynsym, .dynstr, hash, versions"
      else if (n ~ /^\.rela/) k = ".rela.* (relocations)"
      else if (n ~ /^\.plt/) k = ".plt* (call stubs)"
      else k = "other (" n ")"
      size[k] += $2; total += $2; if (!(k in seen)) { seen[k] = 1; order[++m] = k } }
    END { for (i = 1; i <= m; i++) printf "   %-44s %8d\n", order[i], size[order[i]]
          printf "   %-44s %8d\n", "total", total }'

echo
echo "== text by folder (sum of the objects, before the link drops unused sections)"
total=0
for dir in "$objects"/*/; do
    folder=$(basename "$dir")
    n=$(text_of "$dir"*.o)
    total=$((total + n))
    printf '   %-44s %8d\n' "parser/$folder" "$n"
done
printf '   %-44s %8d\n' "total" "$total"

budget=$(sed -n 's/^set(CLIPARSE_TEXT_BUDGET \([0-9]*\)).*/\1/p' "$root/cmake/size.cmake")
text=$(text_of "$lib")
echo
echo "== budget (CLIPARSE_TEXT_BUDGET, cmake/size.cmake): text $text of $budget bytes" \
     "($(awk -v t="$text" -v b="$budget" 'BEGIN { printf "%.1f", 100 * t / b }')%)"

echo
echo "== needed at run time"
needed=$(readelf -dW "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
sed 's/^/   /' <<< "$needed"
others=$(grep -Ev '^(libc\.so\.[0-9]+|ld-linux[-a-z0-9_.]*\.so\.[0-9]+)$' <<< "$needed" || true)
if [ -n "$others" ]; then
    echo "size.sh: the library needs more than libc: $(tr '\n' ' ' <<< "$others")" >&2
    exit 1
fi
echo "   libc only"
