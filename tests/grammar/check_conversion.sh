#!/bin/sh
# bench/convert_grammar.py still writes the committed bench/replay.cli and
# bench/replay_exact.cli from the replay grammar; exit 77 (skipped) when the
# workload is not beside the repository.
set -eu
src="$1" grammar="$2"
[ -f "$grammar" ] || { echo "no replay grammar at $grammar"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$src/bench/convert_grammar.py" "$grammar" "$work/replay.cli"
python3 "$src/bench/convert_grammar.py" "$grammar" "$work/replay_exact.cli" --exact
diff -u "$src/bench/replay.cli" "$work/replay.cli"
diff -u "$src/bench/replay_exact.cli" "$work/replay_exact.cli"
echo "conversion up to date"
