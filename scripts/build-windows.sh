#!/usr/bin/env bash
# make windows: the reader for 64-bit Windows in BUILD_WINDOWS, cross-compiled with mingw-w64
# (cmake/mingw-w64.cmake, cmake/windows.cmake), from the native build in BUILD (its kit font, issue,
# icon and tools): quintral.exe, quintral-windows.zip and quintral-setup.exe, and the programs of
# the Windows tests. Installs mingw-w64, Wine and NSIS when missing (scripts/install-deps.sh
# --windows) and builds SDL2, libxmp and libpng for Windows from Debian's sources
# (scripts/build-windows-libs.sh). When the toolchain or a source cannot be had, nothing is built
# and BUILD_WINDOWS/skipped says why (the Windows tests read it); this then ends without an error.
# QUINTRAL_WINDOWS_READER=ON|OFF in the environment overrides whether quintral.exe is built
# (cmake/windows.cmake gives the default).
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath "${1:?usage: build-windows.sh BUILD BUILD_WINDOWS}")
windows=$(realpath -m "${2:?usage: build-windows.sh BUILD BUILD_WINDOWS}")
mkdir -p "$windows"
rm -f "$windows/skipped"

skip() {
  echo "$1" >"$windows/skipped"
  echo "windows: skipped: $1"
  exit 0
}

scripts/install-deps.sh --windows || true
for tool in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres makensis; do
  command -v "$tool" >/dev/null || skip "$tool is not installed and could not be installed"
done

status=0
scripts/build-windows-libs.sh "$windows/libs" || status=$?
[ "$status" -eq 3 ] && skip "mingw-w64's zlib, or the source of Debian's SDL2, libxmp or libpng, cannot be had"
[ "$status" -ne 0 ] && exit "$status"

reader=(-UQUINTRAL_WINDOWS_READER)
[ -n "${QUINTRAL_WINDOWS_READER:-}" ] && reader=(-DQUINTRAL_WINDOWS_READER="$QUINTRAL_WINDOWS_READER")
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUINTRAL_NATIVE_BUILD="$native" -DQUINTRAL_WINDOWS_PREFIX="$windows/libs/prefix" "${reader[@]}" >/dev/null
cmake --build "$windows" -j "${JOBS:-$(nproc)}"
if [ -f "$windows/quintral.exe" ]; then
  echo "windows: $windows/quintral-windows.zip and $windows/quintral-setup.exe"
else
  echo "windows: quintral.exe is not built (QUINTRAL_WINDOWS_READER=OFF);" \
       "the program's code, the libraries and the Windows tests' programs are built in $windows"
fi
