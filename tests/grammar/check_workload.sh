#!/bin/sh
# The replay workload follows from its seed: generated twice it is the
# same, byte for byte, and the same as the build's copy (BUILT, or "-" when
# the build reads another workload).  And it has the shape the benchmarks'
# figures assume: lines, commands, words a line, abbreviated keywords,
# wrong lines of every kind, and every line's outcome as it was made to be.
set -eu
python=$1 gen=$2 seed=$3 built=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$gen" "$work/a" --seed "$seed"
"$python" "$gen" "$work/b" --seed "$seed"
for f in grammar.txt lines.txt lines.txt.expect lines.txt.stats; do
    cmp "$work/a/$f" "$work/b/$f"
    [ "$built" = - ] || cmp "$work/a/$f" "$built/$f"
done
awk '
    { v[$1] = $2; p[$1] = $3 }
    function within(name, value, lo, hi) {
        if (value < lo || value > hi) {
            printf "%s %s is outside %s to %s\n", name, value, lo, hi
            bad = 1
        }
    }
    END {
        within("lines", v["lines"], 100000, 100000)
        within("commands", v["commands"], 600, 900)
        within("avg_words_per_line", v["avg_words_per_line"], 2.8, 3.6)
        gsub(/[(%)]/, "", p["abbreviated_keywords"])
        within("abbreviated_keywords %", p["abbreviated_keywords"], 30, 37)
        wrong = 0
        n = split("unknown ambiguous incomplete badvalue", kinds, " ")
        for (i = 1; i <= n; i++) {
            within("expect_" kinds[i], v["expect_" kinds[i]], 300, 4000)
            wrong += v["expect_" kinds[i]]
        }
        within("wrong lines", wrong, 3000, 7000)
        within("made_otherwise", v["made_otherwise"], 0, 0)
        exit bad
    }' "$work/a/lines.txt.stats"
echo "workload of seed $seed: deterministic, shape as expected"
