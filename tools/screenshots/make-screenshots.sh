#!/bin/sh
# Makes the README's pictures again: runs the reader headless with tools/screenshots/script.txt
# in a scratch folder that holds a copy of the shipped issue, and puts the shots in
# docs/screenshots/. The same build gives the same pictures, byte for byte. The reader writes
# them (as it writes every output: a new file renamed into place) into a fresh folder inside
# docs/screenshots/, from which each is renamed over its old picture: a link there is replaced,
# never followed.
#
#   tools/screenshots/make-screenshots.sh [BUILD_DIR]     (default: build)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-build}" && pwd)
scratch="$build/screenshots"
out="$root/docs/screenshots"
names="intro first-page section-list article-links linked-picture quit-dialog"

rm -rf "$scratch"
mkdir -p "$scratch/work" "$out"
shots=$(mktemp -d "$out/.shots.XXXXXX")
trap 'rm -rf "$shots"' EXIT
cp "$build/issue/quintra2.dat" "$scratch/work/"
# Sound on, the first card: whatever the environment says.
(cd "$scratch/work" && env -u BLASTER ULTRASND=240,1,1,11,7 "$build/quintral" --headless \
   --script "$root/tools/screenshots/script.txt" --shots "$shots" > "$scratch/output.txt")
for name in $names; do
  if [ ! -f "$shots/$name.png" ]; then
    echo "make-screenshots: the script took no shot $name.png" >&2
    exit 1
  fi
done
left=$(ls "$scratch/work" | grep -v '^quintra2.dat$' || true)
if [ -n "$left" ]; then
  echo "make-screenshots: the reader left working files: $left" >&2
  exit 1
fi
for name in $names; do mv -f "$shots/$name.png" "$out/$name.png"; done
rm -rf "$scratch"
echo "make-screenshots: $(echo $names | wc -w) pictures in docs/screenshots/"
