#!/usr/bin/env bash
# Installs the Windows installer silently (/S) under Wine, checks that every
# file of the package landed where it belongs with the same bytes, with the
# Start-menu entry and the uninstall entry; then uninstalls silently and checks
# that nothing is left: no file, no folder, no registry key.
# Usage: install-uninstall.sh SETUP_EXE STAGE_DIR WINEPREFIX
set -euo pipefail
setup="$1"
stage="$2"
export WINEPREFIX="$3" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
drive="$WINEPREFIX/drive_c"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnix'
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# A run that stops half way leaves no Wine folder for the next run to meet.
trap 'wineserver --kill 2>/dev/null; rm -rf "$WINEPREFIX"' ERR
wineserver --kill 2>/dev/null || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot --init
  wineserver --wait
fi

# Everything on drive C: but Windows' own folder and the temporary files.
snapshot() {
  (cd "$drive" && find . \( -path ./windows -o -path './users/*/AppData/Local/Temp' -o -path './users/*/Temp' \) -prune -o -print | sort)
}
before="$(snapshot)"

wine "$setup" /S
wineserver --wait

# The package folder mirrors drive C:, with Common Files inside Program Files.
installed=0
while IFS= read -r -d '' file; do
  relative="${file#"$stage"/}"
  case "$relative" in
    "Common Files/"*) target="$drive/Program Files/$relative" ;;
    *) target="$drive/$relative" ;;
  esac
  if cmp -s "$file" "$target"; then
    installed=$((installed + 1))
  else
    fail "not installed as packaged: $relative"
  fi
done < <(find "$stage" -type f -print0)
[ "$installed" -gt 0 ] || fail "the package holds no files"
echo "installed: $installed files"
for extra in "Program Files/Tarnix/Uninstall.exe" "ProgramData/Microsoft/Windows/Start Menu/Programs/Tarnix.lnk"; do
  [ -f "$drive/$extra" ] || fail "missing: $extra"
done
wine reg query "$key" /v DisplayVersion | tr -d '\r' | grep -q DisplayVersion || fail "no uninstall entry"

wine "C:\\Program Files\\Tarnix\\Uninstall.exe" /S
wineserver --wait

left="$(diff <(echo "$before") <(snapshot) || true)"
[ -z "$left" ] || fail "left after uninstalling:"$'\n'"$left"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is left"; fi

wineserver --kill 2>/dev/null || true
if [ "$failures" -gt 0 ]; then
  rm -rf "$WINEPREFIX"
  exit 1
fi
echo "installer: installed, checked and removed"
