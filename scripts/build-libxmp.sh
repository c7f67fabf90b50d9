#!/usr/bin/env bash
# build-libxmp.sh TARGET DEST: builds libxmp, static, into DEST/prefix from Debian's source
# package of the very version the native build links (libxmp-dev), so that every build plays the
# music, and therefore times the intro, exactly as the native reader does. TARGET is
#   wasm  for the web page (emscripten), or
#   fuzz  for the fuzz targets (clang, with libFuzzer's coverage instrumentation and
#         AddressSanitizer and UndefinedBehaviorSanitizer, as the fuzz build compiles its own code).
# The source comes through apt-get source with deb-src entries made from the system's own package
# sources, kept in DEST (the system's configuration is left alone); apt checks what it fetches
# against the signed archive index.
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
    make=(emmake make) ;;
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
    make=(make) ;;
  *) echo "$usage" >&2; exit 1 ;;
esac
package=$(dpkg-query -W -f='${source:Package}' libxmp-dev)
version=$(dpkg-query -W -f='${source:Version}' libxmp-dev)
prefix=$dest/prefix
stamp=$prefix/.built-from
built_as="$package $version for $built_for: ${configure[*]}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$built_as" ] && [ -f "$prefix/lib/libxmp.a" ]; then
  exit 0
fi

for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "build-libxmp: $tool is missing" >&2
    exit 3
  fi
done

apt_dir=$dest/apt
rm -rf "$apt_dir" "$dest/source" "$prefix"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$dest/source"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
signed=""
[ -f "$keyring" ] && signed="[signed-by=$keyring] "
apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
  sort -u | while read -r uri release component; do
    echo "deb-src ${signed}$uri $release $component"
  done >"$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
# As root apt fetches as its own user, who cannot write here; the files are checked all the same.
[ "$(id -u)" -eq 0 ] && apt_options+=(-o "APT::Sandbox::User=root")

echo "Fetching the source of $package $version"
if ! apt-get -qq "${apt_options[@]}" update ||
   ! (cd "$dest/source" && apt-get -qq "${apt_options[@]}" source "$package=$version" >/dev/null); then
  echo "build-libxmp: cannot fetch the source package $package $version" >&2
  exit 3
fi
src=$(find "$dest/source" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)

echo "Building $package $version for $built_for"
(
  cd "$src"
  "${configure[@]}" --prefix="$prefix" --disable-shared --enable-static >"$dest/configure.log" 2>&1
  "${make[@]}" -j "$(nproc)" >"$dest/make.log" 2>&1
  "${make[@]}" install >>"$dest/make.log" 2>&1
) || { echo "build-libxmp: the build failed; see $dest/configure.log and $dest/make.log" >&2; exit 1; }
echo "$built_as" >"$stamp"
