#!/usr/bin/env bash
# Removes the Tarnix that install.sh put in this user's home folders: exactly the
# files listed in ~/.local/share/tarnix/manifest, and the folders it created once
# they are empty. Anything else, such as your own presets, stays.
# Usage: uninstall.sh [--quiet]
set -euo pipefail

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
manifest="$data_home/tarnix/manifest"
quiet=0
case "${1:-}" in
  "") ;;
  -q | --quiet) quiet=1 ;;
  *) echo "uninstall.sh: unknown option '$1' (usage: uninstall.sh [--quiet])" >&2; exit 2 ;;
esac

if [ ! -f "$manifest" ]; then
  echo "uninstall.sh: no Tarnix installed by install.sh here ($manifest is missing)" >&2
  exit 1
fi

version="$(sed -n 's/^version //p' "$manifest" | head -n 1)"
dirs=()
removed=0
while IFS=' ' read -r kind path; do
  # Only paths in the home folders install.sh writes to, whatever the manifest says.
  case "$path" in
    "$HOME"/* | "$data_home"/*) ;;
    *) continue ;;
  esac
  case "$kind" in
    file)
      if [ -f "$path" ] || [ -L "$path" ]; then
        rm -f -- "$path"
        removed=$((removed + 1))
      fi
      ;;
    dir) dirs+=("$path") ;;
  esac
done <"$manifest"
rm -f -- "$manifest"

# Deepest first; a folder that holds anything else is kept.
for ((i = ${#dirs[@]} - 1; i >= 0; i--)); do
  rmdir -- "${dirs[i]}" 2>/dev/null || true
done

if [ "$quiet" = 0 ]; then
  echo "Removed Tarnix $version ($removed files)."
fi
