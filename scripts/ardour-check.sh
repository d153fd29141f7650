#!/usr/bin/env bash
# Tries the LV2 plug-in in a real host: Ardour 7 (Debian's ardour package,
# scripts/install-deps.sh --ardour), headless through ardour7-lua on Ardour's
# Dummy backend, so it needs no sound card and no display. Not part of the
# test command (Ardour is too large for CI): run it by hand after changing the
# LV2 adapter, its Turtle files or the saved state.
#
# Usage: scripts/ardour-check.sh BUNDLE
#   BUNDLE  the Tarnix.lv2 folder, e.g. build/Tarnix_artefacts/Release/LV2/Tarnix.lv2
# Environment:
#   TARNIX_RENDER      tarnix-render to compare with (default: build/tools/render/tarnix-render;
#                      those comparisons are skipped when it is missing)
#   ARDOUR_CHECK_KEEP  1: keep the work folder (sessions, logs, renders) and print its path
#
# Every check prints "ok" or "FAIL"; the exit status is 1 when one failed, 2 for
# a usage or set-up error. The scripts Ardour runs are in tests/ardour/. Steps:
#   1. a new session with Tarnix on a stereo track: the nine controls' names,
#      ranges and real defaults (Age 30, Track and Clip on)
#   2. Age automation (state Play) changes the render where Age differs from
#      its static value, and only there
#   3. a factory preset moves the controls and the sound; the session saved
#      with it reopens with the preset's settings
#   4. the session saved with the JUCE-built 1.0.0 LV2
#      (tests/fixtures/ardour/juce-1.0.0-session, preset "Warm Tape Drive")
#      sounds like its saved state, also after one control is moved. Its
#      controls are printed, not checked: that state holds no port values, so
#      Ardour 7.3 shows the defaults (and Dust Volume 1, the old "enabled"
#      control at the same port index) while the plug-in plays the state.
# Renders are Ardour's bounce with processing of a 4.5 s sox signal (0.25 s of
# silence, 4 s of 440 Hz left and 660 Hz right at -12 dBFS, 0.25 s of silence).
# Tarnix's noise differs from run to run in Ardour (the plug-in keeps running
# between renders), so renders of the same settings differ by their noise: an
# RMS difference under 0.02 counts as the same sound; other settings give
# differences of 0.05 and more.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
lua_dir="$root/tests/ardour"
fixture="$root/tests/fixtures/ardour/juce-1.0.0-session"
seconds=4.5

if [ $# -ne 1 ] || [ ! -f "$1/manifest.ttl" ]; then
  echo "usage: scripts/ardour-check.sh BUNDLE   (BUNDLE: a Tarnix.lv2 folder)" >&2
  exit 2
fi
for tool in ardour7-lua sox; do
  if ! command -v "$tool" >/dev/null; then
    echo "ardour-check: $tool is missing (scripts/install-deps.sh --ardour installs Ardour)" >&2
    exit 2
  fi
done
render_tool="${TARNIX_RENDER:-$root/build/tools/render/tarnix-render}"

work="$(mktemp -d /tmp/tarnix-ardour-check.XXXXXX)"
cleanup() {
  if [ "${ARDOUR_CHECK_KEEP:-0}" = 1 ]; then echo "ardour-check: work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Only this bundle, and a fresh Ardour configuration (no user presets or settings).
mkdir -p "$work/lv2" "$work/config" "$work/out"
cp -R "$1" "$work/lv2/Tarnix.lv2"
export LV2_PATH="$work/lv2" XDG_CONFIG_HOME="$work/config"

failures=0
ok() { echo "ok   $1"; }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

# ardour7-lua SCRIPT ARGS...: shows the script's own lines, counts its FAILs;
# a script that stops before its last line (an error, a crash) is a failure too.
run_lua() {
  local script="$1" log
  shift
  log="$work/$(basename "$script" .lua)-$(date +%s%N).log"
  ardour7-lua "$lua_dir/$script" "$lua_dir" "$@" >"$log" 2>&1
  local status=$?
  grep -E '^(ok|FAIL) |^  |^[A-Z][a-z].*:( |$)|^ardour-check:' "$log" | grep -v '^Ignored\|^\[' || true
  failures=$((failures + $(grep -c '^FAIL ' "$log")))
  if ! grep -q '^ardour-check: .* done' "$log"; then
    fail "$script $* stopped early (status $status, log: $log)"
    tail -n 5 "$log" | sed 's/^/     /'
  fi
}

# The bounced region's two mono files, as one stereo file in $work/out.
collect() {
  local session="$1" label="$2" left right
  left="$(find "$session/interchange" -name "$label%L.wav" | head -n 1)"
  right="$(find "$session/interchange" -name "$label%R.wav" | head -n 1)"
  if [ -z "$left" ] || [ -z "$right" ]; then
    fail "render $label: no files"
    return
  fi
  sox -V1 -M "$left" "$right" "$work/out/$label.wav"
}

# Writes the test signal over the placeholder region signal.lua bounced.
place_signal() {
  local session="$1" file
  for side in L R; do
    file="$(find "$session/interchange" -name "signal%$side.wav" | head -n 1)"
    if [ -z "$file" ]; then
      fail "no placeholder region in $session"
      return
    fi
    cp "$work/signal-$side.wav" "$file"
  done
}

# stat_of PATTERN FILE [START LENGTH]: the value on sox stat's line PATTERN.
stat_of() {
  local what="$1" file="$2"
  shift 2
  sox -V1 "$file" -n ${1:+trim "$1" "$2"} stat 2>&1 | awk -v w="$what" '$0 ~ w {print $3}'
}
# The RMS of A - B (both from $work/out), optionally over START LENGTH seconds;
# "missing" when a file is.
difference() {
  rm -f "$work/out/diff.wav"
  if [ -f "$work/out/$1.wav" ] && [ -f "$work/out/$2.wav" ]; then
    sox -V1 -m -v 1 "$work/out/$1.wav" -v -1 "$work/out/$2.wav" "$work/out/diff.wav"
    stat_of "RMS +amplitude" "$work/out/diff.wav" "${@:3}"
  else
    echo missing
  fi
}
# expect VALUE OP LIMIT WHAT: OP is < or >; VALUE must be a number.
expect() {
  if [[ "$1" =~ ^[0-9.eE+-]+$ ]] &&
    awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN { exit !((op == "<") ? (v < l) : (v > l)) }'; then
    ok "$4: $1 $2 $3"
  else
    fail "$4: $1, expected $2 $3"
  fi
}

echo "== Ardour $(ardour7-lua --version 2>/dev/null | head -n 1), bundle $1"
for side in L:440 R:660; do
  sox -V1 -n -r 48000 -b 32 -e floating-point -c 1 "$work/signal-${side%%:*}.wav" \
    synth 4 sine "${side##*:}" vol 0.25 pad 0.25 0.25
done
sox -V1 -M "$work/signal-L.wav" "$work/signal-R.wav" "$work/out/signal.wav"

echo "== 1. New session: the controls Ardour shows"
new="$work/new"
run_lua new-session.lua "$new" tarnix
run_lua signal.lua "$new" tarnix "$seconds"
place_signal "$new"
run_lua render.lua "$new" tarnix dry "$seconds" dry
collect "$new" dry
expect "$(difference dry signal)" "<" 1e-7 "Ardour plays the test signal unchanged (RMS of dry - signal)"

echo "== 2. Age automation"
run_lua render.lua "$new" tarnix defaults "$seconds" expect=defaults
run_lua render.lua "$new" tarnix static "$seconds" quiet
run_lua render.lua "$new" tarnix automated "$seconds" quiet age-automation
for label in defaults static automated; do collect "$new" "$label"; done
echo "   RMS of the renders, 0.3-1.9 s (automated Age 0) and 2.6-4.2 s (Age 30):"
for label in signal defaults static automated; do
  echo "     $label: $(stat_of 'RMS +amplitude' "$work/out/$label.wav" 0.3 1.6)" \
    "$(stat_of 'RMS +amplitude' "$work/out/$label.wav" 2.6 1.6)"
done
expect "$(difference automated static 0.3 1.6)" ">" 0.05 "automated Age 0 differs from Age 30 (RMS of the difference, 0.3-1.9 s)"
expect "$(difference automated static 2.6 1.6)" "<" 0.002 "automated Age 30 equals the static Age 30 (RMS of the difference, 2.6-4.2 s)"

echo "== 3. A factory preset"
run_lua preset.lua "$new" tarnix "Worn Shellac"
run_lua render.lua "$new" tarnix wtd "$seconds" "preset=Warm Tape Drive"
run_lua render.lua "$new" tarnix shellac "$seconds" "preset=Worn Shellac" save
run_lua render.lua "$new" tarnix reopened "$seconds" "expect=Worn Shellac"
for label in wtd shellac reopened; do collect "$new" "$label"; done
expect "$(difference shellac defaults)" ">" 0.05 "Worn Shellac sounds unlike the defaults (RMS of the difference)"
expect "$(sox -V1 "$work/out/shellac.wav" -n remix 1,2v-1 stat 2>&1 | awk '/RMS +amplitude/ {print $3}')" "<" 1e-7 \
  "Worn Shellac's Mono: equal channels (RMS of left - right)"
expect "$(difference reopened shellac 0.3 3.9)" "<" 0.02 "the reopened session sounds as saved (RMS of the difference)"

echo "== 4. The session of the JUCE-built 1.0.0 LV2"
old="$work/old"
cp -R "$fixture" "$old"
run_lua signal.lua "$old" tarnix-juce "$seconds" show
place_signal "$old"
run_lua render.lua "$old" tarnix-juce oldstate "$seconds" show
run_lua render.lua "$old" tarnix-juce oldmoved "$seconds" set=Output=-3 show
for label in oldstate oldmoved; do collect "$old" "$label"; done
expect "$(difference oldmoved oldstate)" ">" 0.05 "moving Output changes the sound (RMS of the difference)"
expect "$(difference oldstate defaults)" ">" 0.05 "the 1.0.0 session does not sound like the defaults (RMS of the difference)"
expect "$(difference oldstate wtd)" "<" 0.02 "the 1.0.0 session sounds like Warm Tape Drive set in Ardour (RMS of the difference)"
if [ -x "$render_tool" ]; then
  state_ttl="$(find "$fixture/plugins" -name state.ttl | head -n 1)"
  ardour7-lua "$lua_dir/state-bytes.lua" "$state_ttl" "$work/old.state" | grep '^ardour-check:'
  "$render_tool" -q -f --bits 32 "$work/out/signal.wav" "$work/out/rendered-state.wav" --state "$work/old.state"
  "$render_tool" -q -f --bits 32 "$work/out/signal.wav" "$work/out/rendered-moved.wav" --state "$work/old.state" --set Output=-3
  expect "$(difference oldstate rendered-state)" "<" 0.02 "the 1.0.0 session sounds like tarnix-render with its state (RMS of the difference)"
  expect "$(difference oldmoved rendered-moved)" "<" 0.02 \
    "after Output is moved to -3: like tarnix-render with the state and Output -3 (RMS of the difference)"
else
  echo "skip comparisons with tarnix-render: $render_tool not built"
fi

echo "== $failures failure(s)"
[ "$failures" -eq 0 ]
