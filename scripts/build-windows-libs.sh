#!/usr/bin/env bash
# build-windows-libs.sh DEST: builds the libraries the reader links, static, for 64-bit Windows
# with mingw-w64 (cmake/mingw-w64.cmake) into DEST/prefix: SDL2, libxmp and libpng, each from
# Debian's source package of the very version the native build links (libsdl2-dev, libxmp-dev,
# libpng-dev), so that the Windows reader plays, times and writes its pictures as the native one
# does. zlib is Debian's own build for mingw-w64 (libz-mingw-w64-dev).
# The sources are fetched by fetch-source.sh (apt-get source through package sources of its own in
# DEST; the system's configuration is left alone).
# Exit status 0 when built (or already built), 3 when a source or a tool cannot be had, 1 on a
# failure of a build itself.
set -euo pipefail

dest=$(realpath -m "${1:?usage: build-windows-libs.sh DEST}")
root=$(cd "$(dirname "$0")/.." && pwd)
triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64.cmake
prefix=$dest/prefix
stamp=$prefix/.built-from

for tool in $triple-gcc-posix $triple-g++-posix $triple-windres $triple-ar cmake make dpkg-source; do
  if ! command -v "$tool" >/dev/null; then
    echo "build-windows-libs: $tool is missing" >&2
    exit 3
  fi
done
if [ ! -f /usr/$triple/lib/libz.a ]; then
  echo "build-windows-libs: zlib for mingw-w64 (libz-mingw-w64-dev) is missing" >&2
  exit 3
fi

packages=(libsdl2-dev libxmp-dev libpng-dev)
wanted=""
for p in "${packages[@]}"; do
  wanted+="$(dpkg-query -W -f='${source:Package} ${source:Version}' "$p" 2>/dev/null || echo "$p missing"); "
done
# The script itself is part of what was built: a change to it builds the libraries again.
built_as="$wanted for $triple, static; $(sha256sum "$0" "$toolchain" | cut -c1-16 | tr '\n' ' ')"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$built_as" ] &&
   [ -f "$prefix/lib/libSDL2.a" ] && [ -f "$prefix/lib/libxmp.a" ] && [ -f "$prefix/lib/libpng.a" ]; then
  exit 0
fi

rm -rf "$prefix" "$dest/build"
mkdir -p "$dest/build"
mapfile -t sources < <("$root/scripts/fetch-source.sh" "$dest" "${packages[@]}" || echo "failed $?")
case "${sources[-1]:-failed 3}" in failed*) exit "${sources[-1]#failed }" ;; esac
sdl=${sources[0]} xmp=${sources[1]} png=${sources[2]}
jobs=${JOBS:-$(nproc)}

step() {  # step NAME LOG COMMAND...: runs a build step, its output in the log
  local name=$1 log=$2
  shift 2
  if ! "$@" >>"$log" 2>&1; then
    echo "build-windows-libs: building $name failed; see $log" >&2
    exit 1
  fi
}
cmake_build() {  # cmake_build NAME SOURCE OPTIONS...
  local name=$1 source=$2 log=$dest/build/$1.log
  shift 2
  echo "Building $name for Windows ($(cat "$dest/source/$name.version"))"
  step "$name" "$log" cmake -S "$source" -B "$dest/build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@"
  step "$name" "$log" cmake --build "$dest/build/$name" -j "$jobs"
  step "$name" "$log" cmake --install "$dest/build/$name"
}

# SDL2: the library alone (no test programs), without its DLL.
cmake_build libsdl2 "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
# libpng against mingw-w64's zlib, without its programs and tests.
cmake_build libpng1.6 "$png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include
# libxmp with its own configure, as the native package is built.
echo "Building libxmp for Windows ($(cat "$dest/source/libxmp.version"))"
log=$dest/build/libxmp.log
cp -a "$xmp" "$dest/build/libxmp"
(
  cd "$dest/build/libxmp"
  step libxmp "$log" ./configure --host=$triple CC=$triple-gcc-posix --prefix="$prefix" \
    --disable-shared --enable-static
  step libxmp "$log" make -j "$jobs"
  step libxmp "$log" make install
)
echo "$built_as" >"$stamp"
