#!/usr/bin/env bash
# The tree's C++ against its style (.clang-format), with the clang-format that
# scripts/install-deps.sh installs.
#   check-format.sh          lists every file clang-format would change, with the change, and
#                            fails (status 1) when there is one; changes nothing
#   check-format.sh --apply  formats those files in place
# The files are the C++ sources and headers git tracks (src/, tools/, tests/, bench/, fuzz/,
# packaging/); a table laid out by hand is fenced with "// clang-format off" and "on".
set -euo pipefail

cd "$(dirname "$0")/.."
apply=false
case "${1:-}" in
  --apply) apply=true ;;
  "") ;;
  *) echo "usage: check-format.sh [--apply]" >&2; exit 2 ;;
esac

format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "check-format.sh: $format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if $apply; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 32 "$format" -i --style=file
  exit 0
fi

changed=0
for file in "${files[@]}"; do
  if ! "$format" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - ; then
    changed=$((changed + 1))
  fi
done
if [ "$changed" -gt 0 ]; then
  echo "check-format.sh: $changed of ${#files[@]} files are not in the tree's style (make format formats them)" >&2
  exit 1
fi
echo "check-format.sh: all ${#files[@]} files are in the tree's style"
