#!/usr/bin/env bash
# The built app with no display: --help and --version print and succeed; a
# plain start says in one line that it needs a graphical session.
set -euo pipefail
app="$1"
version="$2"
unset DISPLAY WAYLAND_DISPLAY

out="$("$app" --version)"
[ "$out" = "Tarnix $version" ] || { echo "FAIL: --version printed: $out"; exit 1; }
"$app" --help | grep -q "^Usage: tarnix" || { echo "FAIL: --help"; exit 1; }

status=0
err="$("$app" 2>&1 >/dev/null)" || status=$?
[ "$status" = 1 ] || { echo "FAIL: a start without a display exited $status"; exit 1; }
[ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || { echo "FAIL: more than one line: $err"; exit 1; }
case "$err" in *"needs a graphical session"*) ;; *) echo "FAIL: said: $err"; exit 1 ;; esac
echo "ok: $err"
