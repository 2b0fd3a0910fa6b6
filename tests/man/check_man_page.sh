#!/bin/bash
# A tool's manual page against the tool: every option its --help names has
# an entry under OPTIONS, every entry names an option of --help (an entry may
# add a long alias beside it), and groff reads the page without a warning.
#   check_man_page.sh TOOL PAGE
set -euo pipefail
tool="$1" page="$2"

options() { grep -oE -- '(^|[^A-Za-z-])--?[A-Za-z][A-Za-z-]*' | grep -oE -- '--?[A-Za-z][A-Za-z-]*'; }
usage=$("$tool" --help 2>&1 || true)
from_help=$(printf '%s\n' "$usage" | options | grep -vx -- '--help' | sort -u)
[ -n "$from_help" ] || { echo "$tool --help names no option: $usage" >&2; exit 1; }
# The tag line of each entry (the line after .TP) in the OPTIONS section.
tags=$(sed -n '/^\.SH OPTIONS/,/^\.SH /{/^\.TP/{n;p}}' "$page" | sed 's/\\-/-/g')

status=0
for option in $from_help; do
    printf '%s\n' "$tags" | options | grep -qx -- "$option" ||
        { echo "$page: no entry for $option" >&2; status=1; }
done
while read -r tag; do
    found=0
    for option in $(printf '%s\n' "$tag" | options); do
        printf '%s\n' "$from_help" | grep -qx -- "$option" && found=1
    done
    [ "$found" = 1 ] || { echo "$page: '$tag' is no option of $tool --help" >&2; status=1; }
done <<<"$tags"

warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "$page: $warnings" >&2; status=1; }
exit "$status"
