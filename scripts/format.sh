#!/usr/bin/env bash
# Formats the C++ sources with clang-format 19 and the project's .clang-format.
# Usage: scripts/format.sh [--check]   (--check: change nothing, list the files that
# would change and exit 1 if there are any)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh" --format >/dev/null
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.mm')

if [ "$check" = 1 ]; then
  unformatted=()
  for f in "${files[@]}"; do
    clang-format-19 "$f" | cmp -s "$f" - || unformatted+=("$f")
  done
  if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'not formatted: %s\n' "${unformatted[@]}" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files formatted"
else
  clang-format-19 -i "${files[@]}"
fi
