#!/usr/bin/env bash
# A Windows plug-in binary exports its entry points and nothing else.
# Usage: check-pe-exports.sh OBJDUMP BINARY SYMBOL...
set -euo pipefail
objdump="$1"
binary="$2"
shift 2
expected="$(printf '%s\n' "$@" | sort)"
actual="$("$objdump" -p "$binary" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)"
if [ "$actual" != "$expected" ]; then
  echo "FAIL: $binary exports:"
  diff <(echo "$expected") <(echo "$actual") | sed -n 's/^> /  more: /p; s/^< /  missing: /p'
  exit 1
fi
echo "ok: $binary exports only $*"
