#!/usr/bin/env bash
# acehost's manual page is well-formed roff: groff formats it without a
# warning, it has the sections a reader looks for, and it describes every
# option and command that `acehost --help` shows.
# Usage: man_page.sh GROFF PAGE ACEHOST
set -u
groff=$1 page=$2 acehost=$3
status=0
warnings=$("$groff" -man -Tutf8 -ww -z "$page" 2>&1)
[[ -z $warnings ]] || { echo "FAIL: groff warns about $page:"; echo "$warnings"; exit 1; }
text=$("$groff" -man -Tutf8 -P-c "$page" 2>/dev/null | sed 's/.\x08//g')
for section in NAME SYNOPSIS DESCRIPTION OPTIONS PATTERNS "JSON OUTPUT" "EXIT STATUS" FILES; do
    grep -q "^$section\$" <<<"$text" || { echo "FAIL: $page has no $section section"; status=1; }
done
help=$("$acehost" --help)
for option in $(grep -o -- '\(^\|[ ,]\)-\(-[a-z][a-z0-9-]*\|[a-zA-Z]\)\>' <<<"$help" | tr -d ' ,' | sort -u); do
    grep -q -- "$option\>" <<<"$text" || { echo "FAIL: $page does not describe $option (acehost --help shows it)"; status=1; }
done
for command in $(sed -n 's/^\([a-z][a-z, ]*\)$/\1/p' <<<"$help" | tr -d ,); do
    grep -q -- "\<$command\>" <<<"$text" || { echo "FAIL: $page does not describe the command $command"; status=1; }
done
[[ $status -eq 0 ]] && echo "ok: $page formats without warnings and describes acehost's options and commands"
exit $status
