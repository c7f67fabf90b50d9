#!/usr/bin/env bash
# tour_as_native.sh NATIVE_TOUR WINE_RUN PREFIX TOUR.exe CONTENT FONT WORK: the tour tool built for
# Windows, run under Wine, writes the tour script of the whole issue byte for byte as the native
# tool does, but for its lines' ends: CR LF, as every Windows program's text output (the reader's
# scripts may end their lines either way). Their outputs are kept in WORK. Status 77 when Wine is
# not installed.
set -euo pipefail
native_tour=$1 wine_run=$2 prefix=$3 tour_exe=$4 content=$5 font=$6 work=$7
rm -rf "$work"
mkdir -p "$work"
"$native_tour" "$content" "$font" >"$work/native.txt"
status=0
"$wine_run" "$prefix" "$tour_exe" "$content" "$font" >"$work/windows.txt" 2>"$work/windows-errors.txt" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/windows-errors.txt" >&2
  [ "$status" -eq 77 ] && exit 77
  echo "the tour tool for Windows ended with status $status" >&2
  exit 1
fi
sed 's/$/\r/' "$work/native.txt" >"$work/native-crlf.txt"
if ! cmp "$work/native-crlf.txt" "$work/windows.txt"; then
  echo "the tour scripts differ (in $work): $(diff "$work/native-crlf.txt" "$work/windows.txt" | head -5)" >&2
  exit 1
fi
echo "the same tour script: $(wc -l <"$work/native.txt") lines"
