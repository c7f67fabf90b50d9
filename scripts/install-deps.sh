#!/usr/bin/env bash
# Installs the Debian packages the reader, its tools and its tests need, when any is missing.
# As root it calls apt-get directly; otherwise through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libxmp-dev libpng-dev libfreetype-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libopenmpt-dev python3 python3-pil
  fonts-dejavu-core
  xvfb xdotool imagemagick libx11-dev libxtst-dev
)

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
