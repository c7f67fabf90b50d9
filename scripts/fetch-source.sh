#!/usr/bin/env bash
# fetch-source.sh DEST PACKAGE...: fetches, for each installed binary package named (libxmp-dev,
# libsdl2-dev...), Debian's source package of the very version installed, and prints the folder
# it was unpacked into (under DEST/source/), one line each in the order given. The version in the
# first line of DEST/source/PACKAGE.version is the one fetched.
# The source comes through apt-get source with deb-src entries made from the system's own package
# sources, kept in DEST/apt (the system's configuration is left alone); apt checks what it fetches
# against the signed archive index. Both folders are made afresh.
# Exit status 0 when fetched, 3 when a package or dpkg-source is missing or the source cannot be
# fetched (said on standard error).
set -euo pipefail

usage="usage: fetch-source.sh DEST PACKAGE..."
dest=$(realpath -m "${1:?$usage}")
shift
[ $# -gt 0 ] || { echo "$usage" >&2; exit 1; }

if ! command -v dpkg-source >/dev/null; then
  echo "fetch-source: dpkg-source (Debian's dpkg-dev) is missing" >&2
  exit 3
fi
sources=()
for binary in "$@"; do
  if ! source=$(dpkg-query -W -f='${source:Package}=${source:Version}' "$binary" 2>/dev/null) ||
     [ "$source" = "=" ]; then
    echo "fetch-source: the package $binary is not installed" >&2
    exit 3
  fi
  sources+=("$source")
done

apt_dir=$dest/apt
rm -rf "$apt_dir" "$dest/source"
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

echo "Fetching the source of ${sources[*]/=/ }" >&2
if ! apt-get -qq "${apt_options[@]}" update >&2; then
  echo "fetch-source: cannot read the package sources' index" >&2
  exit 3
fi
for source in "${sources[@]}"; do
  package=${source%%=*}
  version=${source#*=}
  # A version that a security or point release has replaced is no longer in the archive: then
  # the latest Debian revision of the same upstream version, which differs from it only by
  # Debian's patches (said so).
  if ! apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null |
       grep -qxF "Version: $version"; then
    upstream=${version%-*}
    replaced=""
    for candidate in $(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p'); do
      [ "${candidate%-*}" = "$upstream" ] || continue
      if [ -z "$replaced" ] || dpkg --compare-versions "$candidate" gt "$replaced"; then replaced=$candidate; fi
    done
    if [ -n "$replaced" ]; then
      echo "fetch-source: $package $version is no longer in the archive: its revision $replaced" >&2
      source=$package=$replaced
    fi
  fi
  if ! (cd "$dest/source" && apt-get -qq "${apt_options[@]}" source "$source" >/dev/null 2>&2); then
    echo "fetch-source: cannot fetch the source package ${source/=/ }" >&2
    exit 3
  fi
  # dpkg-source names the folder after the upstream version: PACKAGE-VERSION.
  found=$(find "$dest/source" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  [ -n "$found" ] || { echo "fetch-source: $package was fetched but not unpacked" >&2; exit 3; }
  echo "${source#*=}" >"$dest/source/$package.version"
  echo "$found"
done
