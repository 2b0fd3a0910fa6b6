#!/bin/sh
# Fails unless every ```c, ```cpp and ```cli block of the guide is a
# verbatim, contiguous cut of one of the given sources (C, C++ and grammar
# files), which the build compiles.
set -eu
guide="$1"; shift
awk -v sources="$*" '
    BEGIN {
        n = split(sources, files, " ")
        for (i = 1; i <= n; i++) {
            text = ""
            while ((getline line < files[i]) > 0)
                text = text line "\n"
            close(files[i])
            source[i] = text
        }
    }
    /^```(c|cpp|cli)$/ { inside = 1; block = ""; start = FNR; next }
    /^```$/ && inside {
        inside = 0; found = 0; blocks++
        for (i = 1; i <= n; i++)
            if (index(source[i], block) > 0) found = 1
        if (!found) { printf "guide line %d: sample not found in the examples\n", start; bad++ }
        next
    }
    inside { block = block $0 "\n" }
    END {
        if (bad) exit 1
        if (!blocks) { print "no C samples in the guide"; exit 1 }
        printf "%d guide samples found in the examples\n", blocks
    }' "$guide"
