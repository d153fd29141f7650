#!/usr/bin/env bash
# Cross-builds the Windows x64 files with MinGW-w64 (the VST3, the CLAP, the
# standalone app, the installer and the zip) and the engine, host, editor,
# CLAP and installer tests for Windows, and runs the tests under Wine on a
# virtual display.
# Needs the cross tools, Wine and NSIS that scripts/install-deps.sh installs on x86-64.
# Usage: scripts/test-windows.sh [BUILD_DIR]   (default: build-win64)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-win64}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

# Static libpng and libjpeg for JUCE's graphics module, kept in the build folder.
"$root/scripts/windows-libs.sh" "$build"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTARNIX_WINDOWS_LIBS="$build/deps/prefix" -DTARNIX_BUILD_TOOLS=OFF \
  -DTARNIX_BUILD_BENCHMARKS=OFF "-DTARNIX_TEST_AREAS=engine;host;editor;clap;installer;exports"

# The build's Wine folder (the build runs the preset writer in it), never ~/.wine.
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot --init
  wineserver --wait
fi

cmake --build "$build" --parallel "${TARNIX_JOBS:-2}"

# A Wine session started without a display (the build's) cannot open windows
# later: end it, so that the tests start one on the virtual display.
wineserver --kill || true
status=0
# A Wine process now and then fails to start on a busy machine (the test ends
# in a few hundredths of a second with no output): a failed test runs once
# more, so a real fault still fails both times.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure --parallel "${TARNIX_JOBS:-2}" --timeout 900 --repeat until-pass:2 || status=$?
wineserver --kill || true
exit "$status"
