#!/bin/bash
# Replays the device configuration through cliparse (bench/replay, with
# the grammar loaded from grammar.txt and with the one compiled from its
# conversion, -g) and, where DATA_DIR/libcli or ../shared/bench/replay/libcli
# holds it, through the libcli peer harness on the same files, alternately, pinned to one
# core, and prints the medians and the cliparse/libcli and compiled/loaded
# ratios; then the instructions per line under callgrind.
#
# usage: bench/compare.sh [-r RUNS] [-c CORE] [-n CALLGRIND_LINES] [-d DATA_DIR]
#   RUNS             replays per harness (default 5)
#   CORE             the core both harnesses are pinned to (default: the last)
#   CALLGRIND_LINES  lines replayed under callgrind (default 10000)
#   DATA_DIR         grammar.txt, lines.txt and lines.txt.expect (default: the
#                    workload the build generates, build-bench/replay), such
#                    as ../shared/bench/replay
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
core=$(( $(nproc) - 1 ))
cg_lines=10000
data=""
peer_src="$root/../shared/bench/replay/libcli"
while getopts "r:c:n:d:" opt; do
    case $opt in
        r) runs=$OPTARG ;;
        c) core=$OPTARG ;;
        n) cg_lines=$OPTARG ;;
        d) data=$OPTARG ;;
        *) sed -n '9,15p' "$0" >&2; exit 2 ;;
    esac
done
[ -z "$data" ] || data=$(cd "$data" && pwd)
# The peer harness beside the workload, else beside the repository.
[ -z "$data" ] || [ ! -f "$data/libcli/bench.c" ] || peer_src="$data/libcli"
build="$root/build-bench"
peer_dir="$build/libcli-peer"
out="$build/compare"

need() { command -v "$1" >/dev/null || { echo "compare.sh: $1 is required" >&2; exit 2; }; }
need cmake
need taskset
need awk

# ---- build both harnesses
# The build compiles the conversion of the workload's grammar (-g): it is
# configured for the workload replayed.
echo "== building cliparse's replay (Release, $build)"
(cd "$root" && cmake --preset bench -DCLIPARSE_REPLAY_WORKLOAD="$data" >/dev/null &&
    cmake --build --preset bench --target replay >/dev/null)
ours="$build/bench/replay"
[ -n "$data" ] || data="$build/replay"
grammar="$data/grammar.txt"
lines="$data/lines.txt"
echo "== workload: $data"
mkdir -p "$out"

peer=""
if [ -f "$peer_src/bench.c" ]; then
    if ! dpkg -s libcli-dev >/dev/null 2>&1; then
        echo "== installing libcli-dev"
        sudo_cmd=""
        [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
        $sudo_cmd apt-get install -y libcli-dev >/dev/null
    fi
    echo "== building the libcli peer harness ($peer_dir)"
    mkdir -p "$peer_dir"
    cp "$peer_src/bench.c" "$peer_src/Makefile" "$peer_dir/"
    make -s -C "$peer_dir" bench bench_count >/dev/null
    peer="$peer_dir/bench"
else
    echo "== no libcli peer harness at $peer_src: cliparse alone"
fi

# ---- timed replays, alternating, pinned
field() { # field FILE PATTERN INDEX: word INDEX of the first line matching PATTERN
    awk -v pat="$2" -v i="$3" '$0 ~ pat { print $i; exit }' "$1"
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
                                             else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== $runs replays each of $(wc -l < "$lines") lines, alternating, pinned to core $core (nproc $(nproc))"
: > "$out/ours.lps"; : > "$out/peer.lps"; : > "$out/ours.wps"; : > "$out/peer.wps"
: > "$out/ours.load"; : > "$out/peer.load"; : > "$out/gen.lps"
for i in $(seq 1 "$runs"); do
    taskset -c "$core" "$ours" "$grammar" "$lines" > "$out/ours.$i" 2> "$out/ours.$i.err"
    if [ -n "$peer" ]; then
        taskset -c "$core" "$peer" "$grammar" "$lines" > "$out/peer.$i" 2> "$out/peer.$i.err"
    else
        echo "time - - - - -" > "$out/peer.$i"
    fi
    taskset -c "$core" "$ours" "$grammar" "$lines" -g > "$out/gen.$i" 2> "$out/gen.$i.err"
    field "$out/gen.$i" '^time ' 4 >> "$out/gen.lps"
    for who in ours peer; do
        f="$out/$who.$i"
        field "$f" '^time ' 4 >> "$out/$who.lps"
        field "$f" '^time ' 6 >> "$out/$who.wps"
        awk '/^grammar:/ { for (k = 1; k < NF; k++) if ($k == "load") print $(k + 1) }' "$f" \
            >> "$out/$who.load"
    done
    printf '   run %d: cliparse %s lines/s (compiled %s), libcli %s lines/s\n' "$i" \
        "$(tail -1 "$out/ours.lps")" "$(tail -1 "$out/gen.lps")" "$(tail -1 "$out/peer.lps")"
done
gen_lps=$(median < "$out/gen.lps")

ours_lps=$(median < "$out/ours.lps"); peer_lps=$(median < "$out/peer.lps")
ours_wps=$(median < "$out/ours.wps"); peer_wps=$(median < "$out/peer.wps")
ours_load=$(median < "$out/ours.load"); peer_load=$(median < "$out/peer.load")
[ -n "$peer" ] || { peer_lps=-; peer_wps=-; peer_load=-; }

# Heap calls: ours counts in every run; the peer has a counting build.
if [ -n "$peer" ]; then
    taskset -c "$core" "$peer_dir/bench_count" "$grammar" "$lines" > "$out/peer.count" 2>/dev/null
else
    echo "heap: - allocs/line" > "$out/peer.count"
fi
ours_heap=$(field "$out/ours.1" '^heap: .*allocs/line' 2)
peer_heap=$(field "$out/peer.count" '^heap: .*allocs/line' 2)

echo
echo "== outcomes (first run)"
grep -E '^(grammar|replayed|outcomes|mismatch|mode changes|heap)' "$out/ours.1" | sed 's/^/   cliparse: /'
grep -E '^(replayed|outcomes|mismatch)' "$out/gen.1" | sed 's/^/   cliparse -g: /'
if [ -n "$peer" ]; then
    grep -E '^(grammar|replayed|mode changes)' "$out/peer.1" | sed 's/^/   libcli:   /'
    grep -E '^heap' "$out/peer.count" | sed 's/^/   libcli:   /'
fi

# The same replay with exact <ipv4> and <onoff> types: the outcomes the
# grammar's format defines, without the library nodes' leniency; and once
# more with every list walked.
"$ours" "$grammar" "$lines" -x > "$out/ours.exact" 2>/dev/null
"$ours" "$grammar" "$lines" -x -p > "$out/ours.exact.plain" 2>/dev/null
grep -E '^(replayed|mismatch)' "$out/ours.exact" | sed 's/^/   cliparse -x: /'
# Declared (the keyword index) and walked (-p): the same outcomes.
outcomes_of() { grep -v -E '^(time|heap|grammar)' "$1"; }
if diff <(outcomes_of "$out/ours.exact") <(outcomes_of "$out/ours.exact.plain") >/dev/null; then
    echo "   cliparse -x -p (every list walked): the same outcomes"
else
    echo "   cliparse -x -p (every list walked): OUTCOMES DIFFER"
fi

# ---- instructions per line

# Instructions a line of cliparse's replay by part, from the functions'
# own costs in the profile: where the time goes.
split_by_function() { # split_by_function PROFILE LINES
    callgrind_annotate --threshold=100 "$1" 2>/dev/null | awk -v lines="$2" '
        /^-+$/ { rule++; next }
        rule < 4 || !/^ *[0-9,]+ / { next }
        {
            n = $1; gsub(",", "", n); $1 = ""; fn = $0
            if (fn ~ /PROGRAM TOTALS/) next
            if (fn ~ /libc\.so|ld-linux/) part = "C library (memset, malloc, strtoul...)"
            else if (fn ~ /convert_to_words|copy_and_|mark_bytes|split_by_character|read_word|classify_word|refuse_line/) part = "tokenizer"
            else if (fn ~ /parser_sub_parse_keyword|basic_keyword|basic_folded|basic_prefix|basic_first_to_probe|basic_rest_after/) part = "keyword probe"
            else if (fn ~ /engine_list_index|engine_index_candidates|find_or_build|build_index|fill_buckets|narrow\(|indexed_tree|compare_keys|sortable_keyword|sort_positions|candidates_in_run|merge_positions/) part = "keyword index"
            else if (fn ~ /find_best_match|search_|save_state|descend|breadcrumb|drop_descents|restore_state|clean_up_results|walk_list|_subtree\(/) part = "search (descents, clean-up)"
            else if (fn ~ /parse_words|parser_parse_string|driver_|choose_node|store_result|next_list|match_words|end_parse|tokenize_and_parse|free_nested|search_single|retry_in_ordinary/) part = "driver"
            else if (fn ~ /dyn_subtree|release_unheld|parser_cleanup_dyn|parser_get_dynamic/) part = "generated subtrees"
            else if (fn ~ /parser_sub_|ascii_to_|number_nodes|network/) part = "other node types"
            else if (fn ~ /parser_putchar|parser_printf|parser_vprintf|parser_error/) part = "output"
            else if (fn ~ /bench::|bench_|null_|main|\?\?\?:(malloc|free|calloc|realloc) /) part = "the harness (actions, client types)"
            else part = "other"
            cost[part] += n; total += n
        }
        END {
            printf "   instructions a line by part (own cost of their functions):\n"
            n = split("tokenizer|driver|search (descents, clean-up)|keyword index|" \
                      "keyword probe|" \
                      "other node types|generated subtrees|output|" \
                      "the harness (actions, client types)|" \
                      "C library (memset, malloc, strtoul...)|other", order, "|")
            for (i = 1; i <= n; i++)
                printf "     %-40s %8.0f\n", order[i], cost[order[i]] / lines
            printf "     %-40s %8.0f\n", "total", total / lines
        }'
}
cg_ours="" ; cg_peer="" ; cg_gen=""
if command -v valgrind >/dev/null; then
    echo
    echo "== callgrind, first $cg_lines lines"
    collected() { awk '/Collected :/ { print $NF }' "$1"; }
    valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.ours" \
             --toggle-collect=parser_parse_string \
             "$ours" "$grammar" "$lines" -n "$cg_lines" > /dev/null 2> "$out/callgrind.ours.log"
    if [ -n "$peer" ]; then
        valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.peer" \
                 --toggle-collect=cli_run_command \
                 "$peer" "$grammar" "$lines" -n "$cg_lines" > /dev/null 2> "$out/callgrind.peer.log"
    fi
    valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.gen" \
             --toggle-collect=parser_parse_string \
             "$ours" "$grammar" "$lines" -n "$cg_lines" -g > /dev/null 2> "$out/callgrind.gen.log"
    cg_ours=$(awk -v n="$(collected "$out/callgrind.ours.log")" -v l="$cg_lines" 'BEGIN { printf "%.0f", n / l }')
    cg_gen=$(awk -v n="$(collected "$out/callgrind.gen.log")" -v l="$cg_lines" 'BEGIN { printf "%.0f", n / l }')
    cg_peer=-
    [ -z "$peer" ] ||
        cg_peer=$(awk -v n="$(collected "$out/callgrind.peer.log")" -v l="$cg_lines" 'BEGIN { printf "%.0f", n / l }')
    echo "   profiles: $out/callgrind.ours${peer:+, $out/callgrind.peer} (callgrind_annotate)"
    split_by_function "$out/callgrind.ours" "$cg_lines"
else
    echo "compare.sh: valgrind not found, no instruction counts" >&2
fi

# ---- summary
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }
whole() { awk -v v="$1" 'BEGIN { if (v == "-") print v; else printf "%.0f", v }'; }
echo
echo "== medians of $runs runs, pinned to core $core of $(nproc)"
printf '   %-26s %14s %14s %10s\n' figure cliparse libcli "ours/peer"
printf '   %-26s %14s %14s %10s\n' "lines per second" "$(whole "$ours_lps")" "$(whole "$peer_lps")" "$(ratio "$ours_lps" "$peer_lps")"
printf '   %-26s %14s %14s %10s\n' "words per second" "$(whole "$ours_wps")" "$(whole "$peer_wps")" "$(ratio "$ours_wps" "$peer_wps")"
printf '   %-26s %14s %14s %10s\n' "heap allocations per line" "$ours_heap" "$peer_heap" "$(ratio "$ours_heap" "$peer_heap")"
printf '   %-26s %14s %14s %10s\n' "grammar load (ms)" "$ours_load" "$peer_load" "$(ratio "$ours_load" "$peer_load")"
printf '   %-26s %14.0f %14s %10s\n' "lines/s, compiled (-g)" "$gen_lps" "" \
    "$(ratio "$gen_lps" "$ours_lps") of loaded"
if [ -n "$cg_ours" ]; then
    printf '   %-26s %14s %14s %10s\n' "instructions per line" "$cg_ours" "$cg_peer" "$(ratio "$cg_ours" "$cg_peer")"
    printf '   %-26s %14s %14s %10s\n' "instructions, compiled" "$cg_gen" "" \
        "$(ratio "$cg_gen" "$cg_ours") of loaded"
fi
