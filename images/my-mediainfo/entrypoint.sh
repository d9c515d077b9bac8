#!/bin/sh
# Runs mediainfo with all arguments and passes on what it prints.
#
# mediainfo says nothing and exits with 0 when it cannot open a file, and
# prints a report without a single "Format" line for a file in which it
# recognises no media format. For a report of files (no argument beginning
# with "--"), both are failures here: a line on standard error names the file
# (the last argument) and says why, as "mediainfo: NAME: REASON", and the exit
# code is 1. Whatever mediainfo printed still goes to standard output.
for argument; do
  case "$argument" in
    --*) exec /usr/bin/mediainfo "$@" ;;
  esac
  file=$argument
done

report=$(mktemp) || exit 1
trap 'rm -f "$report"' EXIT
/usr/bin/mediainfo "$@" >"$report"
code=$?
cat "$report"
[ "$code" -eq 0 ] || exit "$code"
[ -n "${file-}" ] || exit 0

if ! grep -q '[^[:space:]]' "$report"; then
  if [ ! -e "$file" ]; then
    reason="No such file or directory"
  elif [ ! -r "$file" ]; then
    reason="Permission denied"
  else
    reason="MediaInfo cannot open this file"
  fi
elif ! grep -q '^Format  *:' "$report"; then
  reason="MediaInfo recognises no media format in this file"
else
  exit 0
fi
printf 'mediainfo: %s: %s\n' "$file" "$reason" >&2
exit 1
