#!/bin/bash
# Builds the library and runs the whole test suite twice, through the CMake
# presets: the release build and one under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (both with -Werror), and the
# session thread test under ThreadSanitizer; then the source layout and
# clang-tidy (scripts/lint.sh), the API reference (Doxygen, warnings as
# errors), the install check and the Debian packages check.
#
# It prints one line per stage and, for a stage that fails, the stage's
# output without the progress and passed-test lines; everything goes in
# full to build-logs/check.log (each stage also to build-logs/STAGE.log).
#   scripts/check.sh [-v]      -v: also show every stage's output as it runs
set -uo pipefail
cd "$(dirname "$0")/.."

verbose=0
[ "${1:-}" = -v ] && verbose=1
logs=build-logs
mkdir -p "$logs"
log=$logs/check.log
: >"$log"
failed=()

# Lines that say only that something went well.
quiet_filter() {
    grep -Ev '^\[ *[0-9]+%\]|^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed|^-- ' || true
}

# stage NAME COMMAND...: runs the command, logs it and records its result.
# A command that exits with 77 skipped its work: its last line says why.
stage() {
    local name="$1"; shift
    local slog="$logs/${name// /-}.log" rc
    printf '%-16s ' "$name"
    if [ "$verbose" = 1 ]; then
        { echo "=== $name: $*"; "$@"; } 2>&1 | tee "$slog"; rc=${PIPESTATUS[0]}
    else
        { echo "=== $name: $*"; "$@"; } >"$slog" 2>&1; rc=$?
    fi
    cat "$slog" >>"$log"
    case "$rc" in
        0) echo ok ;;
        77) echo "skipped: $(tail -n 1 "$slog")" ;;
        *) echo FAILED; failed+=("$name")
           echo "--- $name ($slog)"; quiet_filter <"$slog"; echo "---" ;;
    esac
    [ "$rc" = 0 ] || [ "$rc" = 77 ]
}

skip() { printf '%-16s skipped: %s\n' "$1" "$2"; }

build() {
    stage "$1 build" sh -c "cmake --preset $1 && cmake --build --preset $1"
}

stage dependencies ./scripts/deps.sh test || { echo "full log: $log"; exit 1; }
if build release; then
    stage "release tests" ctest --preset release
    stage lint ./scripts/lint.sh build-release
    stage "API reference" cmake --build build-release --target docs
    stage install ./scripts/check-install.sh build-release
else
    for later in "release tests" lint "API reference" install; do
        skip "$later" "the release build failed"
    done
fi
if build sanitize; then
    stage "sanitize tests" ctest --preset sanitize
else
    skip "sanitize tests" "the sanitize build failed"
fi
if build tsan; then
    stage "tsan tests" ctest --preset tsan
else
    skip "tsan tests" "the tsan build failed"
fi
stage packages ./scripts/check-packages.sh

echo "full log: $log"
if [ ${#failed[@]} -gt 0 ]; then
    printf 'FAILED:'; printf ' %s;' "${failed[@]}"; echo
    exit 1
fi
