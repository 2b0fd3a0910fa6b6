#!/bin/bash
# Builds the library and runs the whole test suite twice, through the CMake
# presets: the release build and one under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (both with -Werror), and the
# session thread test under ThreadSanitizer; then the
# source layout and clang-tidy (scripts/lint.sh) and the install check.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh test

run_suite() {
    local preset="$1"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
}

echo "== release build"
run_suite release

echo "== sanitizer build"
run_suite sanitize

echo "== thread sanitizer: many sessions in one process"
run_suite tsan

./scripts/lint.sh build-release
./scripts/check-install.sh build-release
