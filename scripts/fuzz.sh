#!/bin/bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one
# for FUZZ_SECONDS seconds (default 60), starting from its committed corpus.
# Fails on any crash, failed invariant, sanitizer report, leak or timeout.
# New inputs go to build-fuzz/corpus/<target>/, never into the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# What a run that recovered from a finding would still have printed.
findings='ERROR: (Address|Leak)Sanitizer|runtime error:|invariant failed'
failed=0
summary=()
while read -r name corpus; do
    [ -n "$name" ] || continue
    work="build-fuzz/corpus/$name"
    log="build-fuzz/$name.log"
    mkdir -p "$work"
    echo "== fuzz $name for ${seconds}s"
    status=0
    "build-fuzz/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/$name-" "$work" "$corpus" \
        >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    if [ "$status" -ne 0 ] || grep -qE "$findings" "$log"; then
        echo "FAIL $name (exit $status); see $log:"
        tail -40 "$log"
        failed=1
    fi
    summary+=("$name: ${runs:-?} executions, exit $status")
done < build-fuzz/fuzz/fuzz_targets.txt

printf '%s\n' "${summary[@]}"
exit "$failed"
