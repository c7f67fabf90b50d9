#!/usr/bin/env bash
# make web: the web page in BUILD_WEB/site, from the native build in BUILD (its kit font and
# issue archive). Installs emscripten when it is missing; when it cannot be had, or the music
# player's source cannot be fetched, the page is not built and BUILD_WEB/skipped says why (the
# web test reads it), and this ends without an error.
set -euo pipefail
cd "$(dirname "$0")/.."
# SITE_URL in the environment: the address the page is published at (make web SITE_URL=...), for
# its links to itself, the plain pages' and the sitemaps.
native=$(realpath "${1:?usage: build-web.sh BUILD BUILD_WEB}")
web=$(realpath -m "${2:?usage: build-web.sh BUILD BUILD_WEB}")
site_url=${SITE_URL:-}
mkdir -p "$web"
rm -f "$web/skipped"

skip() {
  echo "$1" >"$web/skipped"
  echo "web page: skipped: $1"
  exit 0
}

scripts/install-deps.sh --web || true
command -v emcmake >/dev/null || skip "emscripten is not installed and could not be installed"

# emcc's JavaScript optimizer needs acorn, which Debian keeps where its Node.js does not look.
acorn=$(dpkg -L node-acorn 2>/dev/null | grep -m 1 '/acorn/package.json$' || true)
[ -n "$acorn" ] && export NODE_PATH=$(dirname "$(dirname "$acorn")")

status=0
scripts/build-libxmp.sh wasm "$web/libxmp" || status=$?
[ "$status" -eq 3 ] && skip "the source of Debian's libxmp package cannot be fetched"
[ "$status" -ne 0 ] && exit "$status"

emcmake cmake -S . -B "$web" -DCMAKE_BUILD_TYPE=Release -DQUINTRAL_NATIVE_BUILD="$native" \
  -DQUINTRAL_XMP_PREFIX="$web/libxmp/prefix" -DQUINTRAL_SITE_URL="$site_url" >/dev/null
cmake --build "$web" -j "$(nproc)"
# The static edition beside the page, its pages linking to the reader at the same place.
rm -rf "$web/site/text"
site_words=()
[ -n "$site_url" ] && site_words=(--site-url "${site_url%/}/text/")
"$native/quintral-dat" edition --reader ../quintral.html "${site_words[@]}" --music-cache "$native/edition-music" \
  "$native/issue/quintra2.dat" "$web/site/text"
echo "web page: $web/site (serve it with any static web server, open quintral.html)"
