#!/usr/bin/env bash
# A Windows plug-in binary exports its entry points and nothing else, and
# imports only DLLs that Windows itself has (those in SYSTEM_DLLS, a Wine
# folder's system32): no MinGW runtime DLL must lie beside it.
# Usage: check-pe-exports.sh OBJDUMP SYSTEM_DLLS BINARY SYMBOL...
set -euo pipefail
objdump="$1"
system_dlls="$2"
binary="$3"
shift 3
headers="$("$objdump" -p "$binary")"
expected="$(printf '%s\n' "$@" | sort)"
actual="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' <<<"$headers" | sort)"
if [ "$actual" != "$expected" ]; then
  echo "FAIL: $binary exports:"
  diff <(echo "$expected") <(echo "$actual") | sed -n 's/^> /  more: /p; s/^< /  missing: /p'
  exit 1
fi
if [ ! -d "$system_dlls" ]; then
  echo "FAIL: no system DLL folder $system_dlls"
  exit 1
fi
imports="$(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' <<<"$headers" | sort -fu)"
if [ -z "$imports" ]; then
  echo "FAIL: $binary imports no DLL at all (objdump's output not understood)"
  exit 1
fi
foreign=""
while read -r dll; do
  if ! find "$system_dlls" -maxdepth 1 -iname "$dll" | grep -q .; then
    foreign="$foreign $dll"
  fi
done <<<"$imports"
if [ -n "$foreign" ]; then
  echo "FAIL: $binary imports DLLs Windows does not have:$foreign"
  exit 1
fi
echo "ok: $binary exports only $* and imports only system DLLs ($(echo $imports))"
