#!/bin/bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one,
# starting from its committed corpus.  Fails on any crash, failed invariant,
# sanitizer report, leak or timeout.
#
#   scripts/fuzz.sh                 each target for FUZZ_SECONDS seconds
#                                   (default 60) in one process, as CI does;
#                                   new inputs stay in build-fuzz/corpus/
#   scripts/fuzz.sh --long MINUTES  each target for MINUTES minutes on every
#                                   core (FUZZ_JOBS to use fewer), then the
#                                   committed corpus fuzz/corpus/<target>/
#                                   becomes the fewest of its inputs and the
#                                   run's that reach every edge either did
# FUZZ_TARGETS="engine grammar" runs only the targets named.  A target's
# MAX_LEN in fuzz/CMakeLists.txt caps the inputs libFuzzer makes for it.
set -euo pipefail
cd "$(dirname "$0")/.."

long=0
seconds="${FUZZ_SECONDS:-60}"
if [ "${1:-}" = "--long" ]; then
    [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || {
        echo "usage: $0 [--long MINUTES]" >&2
        exit 2
    }
    long=1
    seconds=$((60 * $2))
elif [ $# -ne 0 ]; then
    echo "usage: $0 [--long MINUTES]" >&2
    exit 2
fi
jobs="${FUZZ_JOBS:-$(nproc)}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Replaces the inputs of the committed corpus named by their hash with the
# fewest of its inputs and the run's that reach every edge either reached
# (edges only, not their hit counts: the committed corpora stay small; the
# full one stays in build-fuzz/).
merge_corpus() {
    local binary="$1" corpus="$2" work="$3" fresh="$4.min"
    rm -rf "$fresh"
    mkdir -p "$fresh"
    "$binary" -merge=1 -use_counters=0 -artifact_prefix="$4-merge-" \
        -timeout=10 -rss_limit_mb=2048 "$fresh" "$corpus" "$work" \
        >"$4.merge.log" 2>&1 || { echo "   merge failed: $4.merge.log"; return 1; }
    local before
    before=$(find "$corpus" -type f | wc -l)
    # Inputs with a name of their own (a seed, a fixed finding) stay; those
    # named by their hash are replaced.
    find "$corpus" -type f -regextype posix-extended \
        -regex '.*/[0-9a-f]{40}' -delete
    cp "$fresh"/* "$corpus"/
    echo "   $corpus: $(find "$corpus" -type f | wc -l) inputs (was $before)"
}

# What a run that recovered from a finding would still have printed.
findings='ERROR: (Address|Leak)Sanitizer|runtime error:|invariant failed'
failed=0
summary=()
while read -r name corpus max_len; do
    [ -n "$name" ] || continue
    [ -z "${FUZZ_TARGETS:-}" ] || [[ " $FUZZ_TARGETS " == *" $name "* ]] ||
        continue
    binary="build-fuzz/fuzz/${name}_fuzz"
    work="build-fuzz/corpus/$name"
    log="build-fuzz/$name.log"
    mkdir -p "$work"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
             -print_final_stats=1 -artifact_prefix="build-fuzz/$name-")
    [ -z "$max_len" ] || options+=(-max_len="$max_len")
    [ "$long" -eq 0 ] || options+=(-fork="$jobs" -ignore_crashes=0)
    echo "== fuzz $name for ${seconds}s"
    status=0
    touch "$log.start"
    "$binary" "${options[@]}" "$work" "$corpus" >"$log" 2>&1 || status=$?
    # One process prints its count in the final stats; fork mode in its
    # last status line.
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$log" | tail -1)
    cov=$(sed -n 's/^#[0-9]*.* cov: \([0-9]*\).*/\1/p' "$log" | tail -1)
    # Fork mode goes on past an input that runs out of memory or time, and
    # only counts it.
    slow=$(sed -n 's/.* oom\/timeout\/crash: \([0-9/]*\).*/\1/p' "$log" | tail -1)
    if [ -n "$slow" ] && [ "$slow" != 0/0/0 ]; then
        echo "FAIL $name: out of memory/time/crashed: $slow;" \
            "inputs: $(find build-fuzz -maxdepth 1 -name "$name-*" \
                -newer "$log.start" | tr '\n' ' ')"
        failed=1
    elif [ "$status" -ne 0 ] || grep -qE "$findings" "$log"; then
        echo "FAIL $name (exit $status); see $log:"
        tail -40 "$log"
        failed=1
    elif [ "$long" -eq 1 ]; then
        merge_corpus "$binary" "$corpus" "$work" "build-fuzz/$name" || failed=1
    fi
    summary+=("$name: ${runs:-?} executions, coverage ${cov:-?} edges, exit $status")
done < build-fuzz/fuzz/fuzz_targets.txt

printf '%s\n' "${summary[@]}"
exit "$failed"
