#!/usr/bin/env bash
# build-libxmp.sh TARGET DEST: builds libxmp, static, into DEST/prefix from Debian's source
# package of the very version the native build links (libxmp-dev), so that every build plays the
# music, and therefore times the intro, exactly as the native reader does. TARGET is
#   wasm  for the web page (emscripten), with only the loaders that come before GDM's in the
#         library's list (the format tests run in that order, and the first that takes a module
#         loads it: the reader hands it GDM modules only and keeps a module only when GDM's loader
#         took it, which the loaders after GDM's never change), so that the page does not
#         download some thirty loaders it never runs; or
#   fuzz  for the fuzz targets (clang, with libFuzzer's coverage instrumentation and
#         AddressSanitizer and UndefinedBehaviorSanitizer, as the fuzz build compiles its own code).
# The source is fetched by fetch-source.sh (apt-get source through package sources of its own in
# DEST; the system's configuration is left alone).
# Exit status 0 when built (or already built), 3 when the source or a tool cannot be had, 1 on a
# failure of the build itself.
set -euo pipefail

usage="usage: build-libxmp.sh wasm|fuzz DEST"
target=${1:?$usage}
dest=$(realpath -m "${2:?$usage}")
case $target in
  wasm)
    built_for="WebAssembly"
    tools=(emconfigure emmake dpkg-source)
    configure=(emconfigure ./configure --host=wasm32-unknown-emscripten)
    make=(emmake make)
    loaders_up_to=gdm ;;
  fuzz)
    built_for="the fuzz targets"
    # As the fuzz build's own code (CMakeLists.txt: QUINTRAL_SANITIZE, QUINTRAL_FUZZ), but for
    # three checks of arithmetic whose result this machine defines and that the library's mixer
    # trips on its own: a left shift of a negative sample, and the tick size of a tempo of 0
    # (reached through a damaged order list) as an infinite float taken for an int and doubled.
    # The engine ends such music itself; every memory fault and the rest stay caught.
    flags="-g -O2 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=shift-base,float-cast-overflow,signed-integer-overflow -fno-sanitize-recover=all"
    tools=(clang dpkg-source)
    configure=(./configure CC=clang "CFLAGS=$flags" "LDFLAGS=-fsanitize=address,undefined")
    make=(make)
    loaders_up_to= ;;
  *) echo "$usage" >&2; exit 1 ;;
esac
package=$(dpkg-query -W -f='${source:Package}' libxmp-dev)
version=$(dpkg-query -W -f='${source:Version}' libxmp-dev)
prefix=$dest/prefix
stamp=$prefix/.built-from
built_as="$package $version for $built_for: ${configure[*]}${loaders_up_to:+, the loaders up to $loaders_up_to}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$built_as" ] && [ -f "$prefix/lib/libxmp.a" ]; then
  exit 0
fi

for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "build-libxmp: $tool is missing" >&2
    exit 3
  fi
done

rm -rf "$prefix"
status=0
src=$("$(dirname "$0")/fetch-source.sh" "$dest" libxmp-dev) || status=$?
[ "$status" -eq 0 ] || exit "$status"

echo "Building $package $version for $built_for"
(
  cd "$src"
  if [ -n "$loaders_up_to" ]; then
    # The list of loaders ends after that one's (src/format.c: format_loaders[]).
    awk -v last="&libxmp_loader_$loaders_up_to," '
      /format_loaders\[.*\] = \{/ { in_list = 1 }
      in_list && cut && !/^\tNULL$/ && !/^\};/ { next }
      in_list && $1 == last { cut = 1 }
      /^\};/ { in_list = 0 }
      { print }' src/format.c >src/format.c.cut
    grep -q "^	&libxmp_loader_$loaders_up_to,\$" src/format.c.cut && grep -A1 "^	&libxmp_loader_$loaders_up_to,\$" src/format.c.cut | grep -q NULL ||
      { echo "build-libxmp: cannot cut the list of loaders after $loaders_up_to's in src/format.c" >&2; exit 1; }
    mv src/format.c.cut src/format.c
  fi
  "${configure[@]}" --prefix="$prefix" --disable-shared --enable-static >"$dest/configure.log" 2>&1
  "${make[@]}" -j "$(nproc)" >"$dest/make.log" 2>&1
  "${make[@]}" install >>"$dest/make.log" 2>&1
) || { echo "build-libxmp: the build failed; see $dest/configure.log and $dest/make.log" >&2; exit 1; }
echo "$built_as" >"$stamp"
