#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]: runs a program of the Windows build under Wine,
# headless, in the Wine prefix PREFIX (a folder of the build), and ends with the program's exit
# status. The prefix is made on first use, once however many runs start together, without a
# dialog (no Mono or Gecko is offered) and without menu entries on this machine's desktop.
# Wine's own messages are off. A window run gives DISPLAY (a virtual X server); without one,
# programs that open no window run all the same.
# Exit status 77 (a skipped test) when Wine is not installed, said on standard error.
set -euo pipefail
prefix=$(realpath -m "${1:?usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]}")
shift
if ! command -v wine >/dev/null; then
  echo "wine-run: Wine is not installed (scripts/install-deps.sh --windows installs it)" >&2
  exit 77
fi
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.made" ]; then
    rm -rf "$prefix"
    # No display while the prefix is made: nothing is shown, whatever DISPLAY says.
    if ! env -u DISPLAY wine wineboot --init >"$prefix.log" 2>&1 || ! wineserver -w; then
      echo "wine-run: the Wine prefix $prefix could not be made; see $prefix.log" >&2
      exit 1
    fi
    touch "$prefix/.made"
  fi
) 9>"$prefix.lock"
exec wine "$@"
