#!/usr/bin/env bash
# A plug-in binary exports its entry points and nothing else, and no
# STB_GNU_UNIQUE symbol: the dynamic loader would bind a second copy of the
# library to the first copy's, and never unload the first.
# Usage: check-exports.sh BINARY SYMBOL...
set -euo pipefail
binary="$1"
shift
expected="$(printf '%s\n' "$@" | sort)"
actual="$(nm -D --defined-only --format=posix "$binary" | awk '{print $1}' | sort)"
if [ "$actual" != "$expected" ]; then
  echo "FAIL: $binary exports:"
  diff <(echo "$expected") <(echo "$actual") | sed -n 's/^> /  more: /p; s/^< /  missing: /p'
  exit 1
fi
unique="$(readelf -sW "$binary" | grep -c ' UNIQUE ' || true)"
if [ "$unique" != 0 ]; then
  echo "FAIL: $binary has $unique STB_GNU_UNIQUE symbols"
  exit 1
fi
echo "ok: $binary exports only $*"
