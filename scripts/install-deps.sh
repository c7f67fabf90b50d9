#!/usr/bin/env bash
# Installs the Debian packages the reader, its tools and its tests need, when any is missing.
# As root it calls apt-get directly; otherwise through sudo.
#   install-deps.sh            what the native build and its tests need (a failure is an error)
#   install-deps.sh --web      emscripten, the source tools and brotli for the web page (make web)
#   install-deps.sh --browser  Chromium, which the web page's test drives
#   install-deps.sh --npm      npm, which installs axe-core for that test and Lighthouse for make bench
#   install-deps.sh --windows  mingw-w64 (64-bit, posix threads), Wine and NSIS (make windows)
# The last four are optional: when they cannot be installed, the web page, its test or the
# Windows build and its tests are skipped.
set -euo pipefail

case "${1:-}" in
  --web) packages=(emscripten dpkg-dev brotli) ;;
  --browser) packages=(chromium) ;;
  --npm) packages=(npm) ;;
  --windows)
    packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
              libz-mingw-w64-dev wine wine64 nsis dpkg-dev) ;;
  "")
    packages=(
      build-essential cmake pkg-config
      libsdl2-dev libxmp-dev libpng-dev libfreetype-dev zlib1g-dev
      libvorbis-dev libogg-dev libssl-dev poppler-utils
      libgtest-dev libgmock-dev libbenchmark-dev
      libopenmpt-dev python3 python3-pil python3-html5lib sox
      fonts-dejavu-core
      desktop-file-utils dpkg-dev lintian appstream mandoc
      clang libclang-rt-14-dev clang-format
      xvfb openbox x11-xkb-utils xdotool libx11-dev libxtst-dev libxss-dev weston strace
    )
    ;;
  *) echo "usage: install-deps.sh [--web | --browser | --npm | --windows]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
