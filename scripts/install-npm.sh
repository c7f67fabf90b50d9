#!/usr/bin/env bash
# Installs the npm packages that a folder's package.json and package-lock.json pin (exact
# versions, from the npm registry) into a build folder of its own, with `npm ci`, once for each
# lock file: what the web test injects into the page (tests/web/npm: axe-core) and what
# make bench runs (bench/lighthouse: Lighthouse). No package's install scripts are run.
#   install-npm.sh SOURCE_FOLDER TARGET_FOLDER
# Prints TARGET_FOLDER/node_modules on success; says why and exits 3 when npm or the registry
# cannot be had.
set -euo pipefail
source=$(realpath "${1:?usage: install-npm.sh SOURCE_FOLDER TARGET_FOLDER}")
target=$(realpath -m "${2:?usage: install-npm.sh SOURCE_FOLDER TARGET_FOLDER}")

if ! command -v npm >/dev/null; then
  "$(dirname "$0")/install-deps.sh" --npm >&2 || true
fi
if ! command -v npm >/dev/null; then
  echo "npm is not installed and could not be installed" >&2
  exit 3
fi

mkdir -p "$target"
if ! cmp -s "$source/package-lock.json" "$target/package-lock.json" || [ ! -d "$target/node_modules" ]; then
  cp "$source/package.json" "$source/package-lock.json" "$target/"
  rm -rf "$target/node_modules"
  if ! (cd "$target" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >&2); then
    rm -f "$target/package-lock.json"
    echo "the npm packages of $source could not be installed" >&2
    exit 3
  fi
fi
echo "$target/node_modules"
