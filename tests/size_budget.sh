#!/bin/bash
# Fails when the shared library's text (`size`: code, read-only data, symbol
# and unwind tables) outgrows its budget, or when it needs more than libc at
# run time.  The budget holds for the shipped build only; any other build
# (another compiler, a debug or sanitized build, extra compiler flags) skips.
#
# usage: size_budget.sh LIBRARY BUDGET BUILD
#   BUILD  "<compiler id> <build type>[ sanitized][ with CXXFLAGS '...']",
#          as tests/CMakeLists.txt describes the build
set -euo pipefail
lib=$1 budget=$2 build=$3
shipped="GNU RelWithDebInfo"

if [ "$build" != "$shipped" ]; then
    echo "size_budget: skipped: the budget is for the shipped build ($shipped," \
         "no sanitizers, no extra flags); this build is $build, where the size means nothing"
    exit 77
fi
command -v size >/dev/null || { echo "size_budget: skipped: no size (binutils)"; exit 77; }

text=$(size "$lib" | awk 'NR == 2 { print $1 }')
echo "size_budget: $lib: text $text bytes, budget $budget"
if [ "$text" -gt "$budget" ]; then
    echo "size_budget: the library's text grew $((text - budget)) bytes past its" \
         "budget. Measure it by section and by folder with bench/size.sh; shrink" \
         "it, or, if the bytes are worth it to every device, raise" \
         "CLIPARSE_TEXT_BUDGET in cmake/size.cmake and record the new figure in" \
         "bench/README.md." >&2
    exit 1
fi

needed=$(readelf -dW "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
others=$(grep -Ev '^(libc\.so\.[0-9]+|ld-linux[-a-z0-9_.]*\.so\.[0-9]+)$' <<< "$needed" || true)
if [ -n "$others" ]; then
    echo "size_budget: the library needs more than libc at run time:" $others >&2
    exit 1
fi
