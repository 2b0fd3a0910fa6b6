#!/bin/bash
# Runs the test binary of a build (default build-release) under valgrind's
# memcheck: any error (an uninitialised read, an invalid access, a definite
# leak) fails the run.  The sanitizer build covers the same ground faster;
# this catches what the sanitizers do not see in an uninstrumented build.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-release}"
binary="$build/tests/cliparse_tests"
[ -x "$binary" ] || { echo "no test binary at $binary" >&2; exit 1; }
# The stop-and-continue tests stop a job of their own: valgrind does not
# stop its guest on SIGTSTP or SIGSTOP, so they would wait forever.
# The sanitizer run keeps them covered.
skipped='Signals/StopAndContinue.*'
echo "== valgrind $binary (without $skipped)"
valgrind --quiet --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite --child-silent-after-fork=yes \
    "$binary" --gtest_brief=1 --gtest_filter="-$skipped"
