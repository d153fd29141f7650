#!/usr/bin/env bash
# Makes the Debian package and the portable archive from a built tree and checks
# them as a user meets them: the files against tests/package/deb-files.txt, one
# version everywhere, lintian, the desktop entry, the manual pages; the plug-ins
# loaded by the host suite and the demo rendered from the unpacked package; and
# the archive's install.sh/uninstall.sh in scratch home folders.
# Usage: scripts/test-package.sh [BUILD_DIR]   (default: build, as scripts/build.sh leaves it)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
started=$SECONDS

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
deb="$build/packages/tarnix_${version}_$(dpkg --print-architecture).deb"
archive_name="tarnix-${version}-linux-$(uname -m)"
vst3_arch="$(uname -m)-linux" # the VST3 bundle's folder for this processor
tgz="$build/packages/$archive_name.tar.gz"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

passed=0
failed=0
check() {
  local what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok    $what"
  else
    failed=$((failed + 1))
    echo "FAIL  $what"
  fi
}

step_start=$SECONDS
lap() {
  echo "--    $1: $((SECONDS - step_start)) s"
  step_start=$SECONDS
}

rm -f "$deb" "$tgz"
cmake --build "$build" --target package >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  exit 1
}
lap "cpack (DEB and TGZ)"

# --- The Debian package

deb_files() { dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./||; /[^/]$/p' | sort; }

# Every file matches a line of the list and every line matches a file.
matches_list() {
  local files="$1" ok=0 pattern path found
  local patterns=()
  while IFS= read -r pattern; do
    case "$pattern" in
      "" | "#"*) continue ;;
      CLAP:*) grep -qw CLAP "$build/packaging/formats.txt" || continue; pattern="${pattern#CLAP:}" ;;
    esac
    patterns+=("$pattern")
  done <"$root/tests/package/deb-files.txt"
  while IFS= read -r path; do
    found=0
    for pattern in "${patterns[@]}"; do
      # shellcheck disable=SC2053 # the pattern is a glob
      if [[ "$path" == $pattern ]]; then found=1; break; fi
    done
    if [ "$found" = 0 ]; then echo "      not in the list: $path"; ok=1; fi
  done <"$files"
  for pattern in "${patterns[@]}"; do
    found=0
    while IFS= read -r path; do
      # shellcheck disable=SC2053
      if [[ "$path" == $pattern ]]; then found=1; break; fi
    done <"$files"
    if [ "$found" = 0 ]; then echo "      missing: $pattern"; ok=1; fi
  done
  return $ok
}

deb_files >"$scratch/deb-files"
check "the package installs the listed files ($(wc -l <"$scratch/deb-files") files)" matches_list "$scratch/deb-files"

field() { dpkg-deb -f "$deb" "$1"; }
check "package version is the project's ($version)" test "$(field Version)" = "$version"
check "changelog's latest entry is the project's version" \
  test "$(head -n 1 "$root/packaging/changelog" | sed -n 's/^tarnix (\([^)]*\)).*/\1/p')" = "$version"
depends="$(field Depends)"
echo "      Depends: $depends"
# Computed by dpkg-shlibdeps from the binaries; none of these is typed anywhere.
has_computed_depends() { [[ "$depends" == *libc6* && "$depends" == *libasound2* && "$depends" == *libfreetype6* ]]; }
check "runtime dependencies computed from the binaries" has_computed_depends
# It ships no library for others to link: no ldconfig, nor any other maintainer script.
control_members() { dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed -n 's|^\./||; /./p' | sort | tr '\n' ' '; }
check "no maintainer scripts (control holds: $(control_members))" test "$(control_members)" = "control md5sums "

# lintian takes longest: it runs on the second core while the rest goes on.
(lintian --allow-root --fail-on error,warning --display-info "$deb" >"$scratch/lintian" 2>&1 && touch "$scratch/lintian-ok") &
lintian_pid=$!

unpacked="$scratch/root"
dpkg-deb -x "$deb" "$unpacked"
check "desktop entry validates" desktop-file-validate "$unpacked/usr/share/applications/tarnix.desktop"

renders_man_page() {
  local page="$1" out err
  out="$(MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/man-warnings")" || return 1
  err="$(cat "$scratch/man-warnings")"
  [ -z "$err" ] || { echo "      $err"; return 1; }
  [[ "$out" == *NAME* && "$out" == *"Tarnix $version"* ]]
}
# Each page's FILES names the folders of its own kind of install: the system's in
# the package, the user's home in the archive.
names_folders() {
  local page="$1" kind="$2" text
  text="$(zcat "$page")"
  local system=(/usr/lib/vst3/Tarnix.vst3 /usr/lib/lv2/Tarnix.lv2 /usr/share/vst3/presets /usr/bin/tarnix)
  local home=("~/.vst3/Tarnix.vst3" "~/.lv2/Tarnix.lv2" "~/.local/bin/tarnix" "~/.local/share/tarnix/manifest")
  if grep -qw CLAP "$build/packaging/formats.txt"; then system+=(/usr/lib/clap/Tarnix.clap); home+=("~/.clap/Tarnix.clap"); fi
  local wanted=("${system[@]}") unwanted=("${home[@]}") path ok=0
  if [ "$kind" = home ]; then wanted=("${home[@]}"); unwanted=("${system[@]}"); fi
  text="${text//\\-/-}"
  text="${text//\\%/}"
  for path in "${wanted[@]}"; do [[ "$text" == *"$path"* ]] || { echo "      $(basename "$page") does not name $path"; ok=1; }; done
  for path in "${unwanted[@]}"; do [[ "$text" != *"$path"* ]] || { echo "      $(basename "$page") names $path"; ok=1; }; done
  return $ok
}
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
  check "man -l $(basename "$page") renders without warnings" renders_man_page "$page"
  check "$(basename "$page") names the system folders" names_folders "$page" system
done

icons_have_their_size() {
  local icon size ok=0
  for icon in "$unpacked"/usr/share/icons/hicolor/*/apps/tarnix.png; do
    size="$(basename "$(dirname "$(dirname "$icon")")")"
    [ "$(identify -format '%wx%h' "$icon")" = "$size" ] || { echo "      $icon is not $size"; ok=1; }
  done
  return $ok
}
check "each icon has the size its folder names" icons_have_their_size

render="$unpacked/usr/bin/tarnix-render"
check "tarnix-render --version names the project's version" \
  bash -c '[[ "$("$1" --version)" == "tarnix-render $2 "* ]]' _ "$render" "$version"
renders_demo() { "$render" --demo "$scratch/demo.wav" --quiet && [ "$(stat -c %s "$scratch/demo.wav")" -gt 100000 ]; }
check "tarnix-render from the unpacked package renders the demo" renders_demo

# The host suite loads the unpacked bundles in place of the build's own.
mkdir -p "$scratch/host-home"
hosts_load_unpacked_plugins() {
  HOME="$scratch/host-home" \
    TARNIX_VST3_BUNDLE="$unpacked/usr/lib/vst3/Tarnix.vst3" \
    TARNIX_LV2_BUNDLE="$unpacked/usr/lib/lv2/Tarnix.lv2" \
    TARNIX_VST3_PRESETS_DIR="$unpacked/usr/share/vst3/presets/Kestro/Tarnix" \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$build/tests/host/tarnix_host_tests_artefacts/Release/tarnix_host_tests" --gtest_brief=1 >"$scratch/host.log" 2>&1 ||
    { cat "$scratch/host.log"; return 1; }
  tail -n 1 "$scratch/host.log" | sed 's/^/      /'
}
check "host suite loads the VST3 and LV2 (and their presets) from the unpacked package" hosts_load_unpacked_plugins
lap "unpacked package"

# --- The portable archive

tar -tzf "$tgz" | sort >"$scratch/tgz-entries"
tar -tzvf "$tgz" >"$scratch/tgz-long"
archive_matches_package() {
  local ok=0
  grep -v "^$archive_name/" "$scratch/tgz-entries" && { echo "      ^ outside $archive_name/"; ok=1; }
  sed -n "s|^$archive_name/\(usr/.*[^/]\)\$|\1|p" "$scratch/tgz-entries" >"$scratch/tgz-files"
  diff "$scratch/deb-files" "$scratch/tgz-files" || ok=1
  for script in install.sh uninstall.sh; do
    grep -q -- "^-rwxr-xr-x .* $archive_name/$script\$" "$scratch/tgz-long" || { echo "      no executable $script"; ok=1; }
  done
  grep -q -- "^-rw-r--r-- .* $archive_name/README\$" "$scratch/tgz-long" || { echo "      no README"; ok=1; }
  return $ok
}
check "$archive_name.tar.gz holds the package's files under usr/, the scripts and a README" archive_matches_package

tar -xzf "$tgz" -C "$scratch"
unpacked_archive="$scratch/$archive_name"

readme_tells_all() {
  local readme="$unpacked_archive/README" ok=0 library word
  for word in ./install.sh uninstall.sh "~/.vst3/Tarnix.vst3" "~/.lv2/Tarnix.lv2" "~/.local/bin/tarnix" "$version"; do
    grep -qF -- "$word" "$readme" || { echo "      README does not name $word"; ok=1; }
  done
  # The libraries it needs are the package's.
  for library in $(echo "$depends" | tr ',' '\n' | sed 's/ *(.*//; s/ //g'); do
    awk -v l="$library" '/^  / && $1 == l { found = 1 } END { exit !found }' "$readme" || { echo "      README does not list $library"; ok=1; }
  done
  return $ok
}
check "the archive's README says how to install and remove it, where it goes and what it needs" readme_tells_all
for page in "$unpacked_archive"/usr/share/man/man1/*.1.gz; do
  check "archive: man -l $(basename "$page") renders without warnings" renders_man_page "$page"
  check "archive: $(basename "$page") names the folders in the home" names_folders "$page" home
done

# A listing that changes when any file's content, mode or time, or any folder's
# existence, changes. Folders' own times change as entries come and go.
snapshot() {
  (cd "$1" && find . -mindepth 1 \( -type d -printf 'd %p %m\n' \) -o \( -printf '%y %p %m %s %T@\n' \) | sort)
}

# Runs install.sh or uninstall.sh for the scratch home $h.
in_home() { HOME="$h" XDG_DATA_HOME="" PATH="/usr/bin:/bin" "$@" >"$scratch/script.log" 2>&1; }

installed_everything() {
  local ok=0 path
  local expected=(
    .vst3/Tarnix.vst3/Contents/$vst3_arch/Tarnix.so .lv2/Tarnix.lv2/libTarnix.so .lv2/Tarnix.lv2/manifest.ttl
    .lv2/Tarnix.lv2/presets.ttl .local/bin/tarnix .local/bin/tarnix-render
    .local/share/applications/tarnix.desktop .local/share/icons/hicolor/16x16/apps/tarnix.png
    .local/share/icons/hicolor/512x512/apps/tarnix.png .local/share/man/man1/tarnix-render.1.gz
    .local/share/man/man1/tarnix.1.gz .local/share/tarnix/manifest .local/share/tarnix/uninstall.sh
  )
  for path in "${expected[@]}"; do
    [ -f "$h/$path" ] || { echo "      missing ~/$path"; ok=1; }
  done
  cmp -s "$h/.vst3/Tarnix.vst3/Contents/$vst3_arch/Tarnix.so" "$unpacked_archive/usr/lib/vst3/Tarnix.vst3/Contents/$vst3_arch/Tarnix.so" || ok=1
  [ -x "$h/.local/bin/tarnix" ] && [ -x "$h/.local/bin/tarnix-render" ] || ok=1
  local presets
  presets="$(find "$unpacked_archive/usr/share/vst3/presets" -name '*.vstpreset' -printf '%f\n' | sort)"
  [ "$(cd "$h/.vst3/presets/Kestro/Tarnix" && find . -name '*.vstpreset' -printf '%f\n' | grep -v '^My ' | sort)" = "$presets" ] ||
    { echo "      presets differ"; ok=1; }
  # Everything but the documentation, each file once, plus uninstall.sh.
  local listed
  listed="$(grep -c '^file ' "$h/.local/share/tarnix/manifest")"
  [ "$listed" = $(($(grep -vc '^usr/share/doc/' "$scratch/deb-files") + 1)) ] || { echo "      manifest lists $listed files"; ok=1; }
  # Every path in the home that the installed manual page names (but the app's settings) is there.
  local named
  while IFS= read -r named; do
    compgen -G "$h/${named#\~/}" >/dev/null || { echo "      the manual page names ~/${named#\~/}, which is missing"; ok=1; }
  done < <(zcat "$h/.local/share/man/man1/tarnix.1.gz" | sed -n 's/\\-/-/g; s/\\%//g; s/^\.I \(~\/.*\)/\1/p' | grep -v '^~/.config/')
  grep -qx "Exec=\"$h/.local/bin/tarnix\"" "$h/.local/share/applications/tarnix.desktop" || { echo "      Exec not rewritten"; ok=1; }
  desktop-file-validate "$h/.local/share/applications/tarnix.desktop" || ok=1
  [[ "$(HOME="$h" "$h/.local/bin/tarnix-render" --version)" == "tarnix-render $version "* ]] || ok=1
  return $ok
}

# Each home: a fresh one (empty again after uninstall), and one that already
# holds the user's own plug-ins, presets, commands and menu entries.
populate_lived_in() {
  mkdir -p "$h/.vst3/Other.vst3/Contents/$vst3_arch" "$h/.vst3/presets/Kestro/Tarnix" "$h/.lv2/other.lv2" \
    "$h/.local/bin" "$h/.local/share/applications" "$h/.local/share/icons/hicolor/48x48/apps" \
    "$h/.local/share/man/man1" "$h/.config"
  echo so >"$h/.vst3/Other.vst3/Contents/$vst3_arch/Other.so"
  echo mine >"$h/.vst3/presets/Kestro/Tarnix/My Sound.vstpreset"
  echo ttl >"$h/.lv2/other.lv2/manifest.ttl"
  printf '#!/bin/sh\n' >"$h/.local/bin/mytool" && chmod 755 "$h/.local/bin/mytool"
  echo '[Default Applications]' >"$h/.local/share/applications/mimeapps.list"
  echo png >"$h/.local/share/icons/hicolor/48x48/apps/other.png"
  echo man >"$h/.local/share/man/man1/mytool.1"
  echo settings >"$h/.config/Tarnix.settings"
}

for home_kind in fresh lived-in; do
  h="$scratch/home-$home_kind"
  mkdir -p "$h"
  if [ "$home_kind" = lived-in ]; then populate_lived_in; fi
  before="$(snapshot "$h")"

  check "$home_kind home: install.sh installs everything" in_home "$unpacked_archive/install.sh"
  check "$home_kind home: everything lands" installed_everything
  check "$home_kind home: install.sh again replaces the same version" in_home "$unpacked_archive/install.sh"

  # A newer version, recorded by install.sh or left by hand: refused, nothing touched, unless forced.
  sed -i 's/^version .*/version 99.0.0/' "$h/.local/share/tarnix/manifest"
  installed="$(snapshot "$h")"
  refuses_newer() { ! in_home "$unpacked_archive/install.sh" && grep -q "99.0.0" "$scratch/script.log" && [ "$(snapshot "$h")" = "$installed" ]; }
  check "$home_kind home: install.sh refuses to replace a newer version" refuses_newer
  check "$home_kind home: install.sh --force replaces it" in_home "$unpacked_archive/install.sh" --force

  check "$home_kind home: uninstall.sh (kept in the home) removes it" in_home "$h/.local/share/tarnix/uninstall.sh"
  check "$home_kind home: nothing of Tarnix remains, nothing else changed" test "$(snapshot "$h")" = "$before"
done

h="$scratch/home-by-hand"
mkdir -p "$h/.lv2/Tarnix.lv2"
printf '\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision "99.1.0" ;\n\t] ;\n' >"$h/.lv2/Tarnix.lv2/dsp.ttl"
installed="$(snapshot "$h")"
refuses_newer() { ! in_home "$unpacked_archive/install.sh" && grep -q "99.1.0" "$scratch/script.log" && [ "$(snapshot "$h")" = "$installed" ]; }
check "install.sh refuses to replace a newer LV2 bundle put there by hand" refuses_newer
lap "archive and install.sh/uninstall.sh"

wait "$lintian_pid" || true
sed 's/^/      /' "$scratch/lintian"
check "lintian reports no error and no warning" test -f "$scratch/lintian-ok"
lap "lintian (the rest of it)"

echo "test-package: $passed checks passed, $failed failed, in $((SECONDS - started)) s"
echo "  $(basename "$deb"): $(stat -c %s "$deb") bytes; $(basename "$tgz"): $(stat -c %s "$tgz") bytes"
[ "$failed" = 0 ]
