#!/bin/bash
# A tool's manual page against the tool: --help succeeds, every option it
# names has an entry under OPTIONS, every entry names an option of --help,
# and groff reads the page without a warning.
#   check_man_page.sh TOOL PAGE
set -euo pipefail
tool="$1" page="$2"

options() { grep -oE -- '(^|[^A-Za-z-])--?[A-Za-z][A-Za-z-]*' | grep -oE -- '--?[A-Za-z][A-Za-z-]*'; }
usage=$("$tool" --help) || { echo "$tool --help failed" >&2; exit 1; }
from_help=$(options <<<"$usage" | sort -u)
[ -n "$from_help" ] || { echo "$tool --help names no option: $usage" >&2; exit 1; }
# The tag line of each entry (the line after .TP) in the OPTIONS section.
tags=$(sed -n '/^\.SH OPTIONS/,/^\.SH /{/^\.TP/{n;p}}' "$page" | sed 's/\\-/-/g')

from_page=$(options <<<"$tags" | sort -u)

status=0
for option in $from_help; do
    grep -qx -- "$option" <<<"$from_page" ||
        { echo "$page: no entry for $option" >&2; status=1; }
done
for option in $from_page; do
    grep -qx -- "$option" <<<"$from_help" ||
        { echo "$page: $option is no option of $tool --help" >&2; status=1; }
done

warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "$page: $warnings" >&2; status=1; }
exit "$status"
