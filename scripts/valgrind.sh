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
# The job-control tests (Signals/) run the editor as a job of a session
# of their own and signal it: valgrind does not stop its guest on SIGTSTP
# or SIGSTOP, and under it the ending signals' job can wait forever too.
# The sanitizer run keeps them covered.
skipped='Signals/*'
echo "== valgrind $binary (without $skipped)"
valgrind --quiet --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite --child-silent-after-fork=yes \
    "$binary" --gtest_brief=1 --gtest_filter="-$skipped"
