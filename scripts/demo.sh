#!/bin/bash
# Builds the demo shell in build-demo/ (configuring it first when needed)
# and starts it on this terminal; arguments go to the shell (-f FILE runs a
# command file, as does standard input that is one: ./scripts/demo.sh < file)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh demo
# A tree of its own without the tests, so the demo needs only a compiler.
build=build-demo
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Keep the output of a step to itself unless the step fails.
quietly() {
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "demo: '$*' failed" >&2
        exit 1
    fi
}

echo "== building the demo shell in $build/" >&2
# The examples are on by default; naming the option also turns them on in a
# build tree that was configured without them.
if [ ! -f "$build/CMakeCache.txt" ] ||
   ! grep -q '^CLIPARSE_EXAMPLES:BOOL=ON$' "$build/CMakeCache.txt"; then
    quietly cmake -S . -B "$build" -DCLIPARSE_EXAMPLES=ON -DCLIPARSE_TESTS=OFF
fi
quietly cmake --build "$build" --target router_shell -j 8
rm -f "$log"
trap - EXIT
exec "$build/examples/router-shell" "$@"
