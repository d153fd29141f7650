#!/usr/bin/env bash
# Installs the Windows installer silently (/S) under Wine, checks that every
# file of the package landed where it belongs with the same bytes, with the
# Start-menu entry and the uninstall entry and its icon; then uninstalls
# silently and checks that nothing is left: no file, no folder, no registry key.
# Then again with components left out, over files of the same names that are
# not the installer's (another copy of the VST3, another CLAP plug-in): the
# installer leaves them alone, and so does its uninstaller.
# Usage: install-uninstall.sh SETUP_EXE STAGE_DIR ICON WINEPREFIX
set -euo pipefail
setup="$1"
stage="$2"
icon="$3"
export WINEPREFIX="$4" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
drive="$WINEPREFIX/drive_c"
app="$drive/Program Files/Tarnix"
vst3="$drive/Program Files/Common Files/VST3/Tarnix.vst3/Contents/x86_64-win/Tarnix.vst3"
clap_folder="$drive/Program Files/Common Files/CLAP"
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
# Where a file of the package lands: the package folder mirrors drive C:,
# with Common Files inside Program Files.
target_of() {
  case "$1" in
    "Common Files/"*) echo "$drive/Program Files/$1" ;;
    *) echo "$drive/$1" ;;
  esac
}
registry_value() {
  wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}
uninstall() {
  wine "C:\\Program Files\\Tarnix\\Uninstall.exe" /S
  wineserver --wait
}
check_all_gone() {
  local left
  left="$(diff <(echo "$before") <(snapshot) || true)"
  [ -z "$left" ] || fail "$1: left after uninstalling:"$'\n'"$left"
  if wine reg query "$key" >/dev/null 2>&1; then fail "$1: the uninstall entry is left"; fi
}

# --- Every component, as /S alone installs

before="$(snapshot)"
wine "$setup" /S
wineserver --wait

installed=0
while IFS= read -r -d '' file; do
  relative="${file#"$stage"/}"
  if cmp -s "$file" "$(target_of "$relative")"; then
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
[ -n "$(registry_value DisplayVersion)" ] || fail "no uninstall entry"
display_icon="$(registry_value DisplayIcon)"
[ "$display_icon" = 'C:\Program Files\Tarnix\Tarnix.ico' ] || fail "DisplayIcon is '$display_icon'"
cmp -s "$icon" "$app/Tarnix.ico" || fail "the installed-programs icon is not Tarnix's"

uninstall
check_all_gone "every component"

# --- Without the VST3 and the presets, over another VST3 of the same name
# and beside another CLAP plug-in

mkdir -p "$(dirname "$vst3")" "$clap_folder"
echo "not the installer's" > "$vst3"
echo "another plug-in" > "$clap_folder/Other.clap"
before="$(snapshot)"
wine "$setup" /S /NOVST3 /NOPRESETS
wineserver --wait

[ "$(cat "$vst3")" = "not the installer's" ] || fail "/NOVST3: the VST3 was installed"
[ ! -e "$drive/ProgramData/VST3 Presets" ] || fail "/NOPRESETS: the presets were installed"
cmp -s "$stage/Program Files/Tarnix/Tarnix.exe" "$app/Tarnix.exe" || fail "/NOVST3 /NOPRESETS: the app was not installed"
while IFS= read -r -d '' file; do
  relative="${file#"$stage"/}"
  cmp -s "$file" "$(target_of "$relative")" || fail "/NOVST3 /NOPRESETS: the CLAP was not installed: $relative"
done < <(find "$stage/Common Files/CLAP" -type f -print0 2>/dev/null)

uninstall
check_all_gone "some components"
[ "$(cat "$vst3" 2>/dev/null)" = "not the installer's" ] || fail "the uninstaller removed a VST3 it had not installed"

wineserver --kill 2>/dev/null || true
if [ "$failures" -gt 0 ]; then
  rm -rf "$WINEPREFIX"
  exit 1
fi
rm -rf "$drive/Program Files/Common Files/VST3/Tarnix.vst3" "$clap_folder/Other.clap"
rmdir "$drive/Program Files/Common Files/VST3" "$clap_folder" 2>/dev/null || true
echo "installer: installed, checked and removed"
