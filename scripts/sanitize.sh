#!/usr/bin/env bash
# Builds the suites with clang 19's sanitizers and runs them under a virtual X display.
# Usage: scripts/sanitize.sh asan|tsan|rtsan [BUILD_DIR]   (default: build-asan, build-tsan, build-rtsan)
#   asan   AddressSanitizer + UndefinedBehaviorSanitizer: every suite, and the fuzz
#          target over every kept input (tests/fuzz); only what the suites run is
#          built (not the standalone app or the tools no test calls)
#   tsan   ThreadSanitizer: the engine, DSP and editor suites, and the CLAP and LV2 adapters,
#          whose shared instance hands values between the audio and main threads
#   rtsan  RealtimeSanitizer: processBlock on a real-time thread (tests/realtime)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mode="${1:-}"
case "$mode" in
  asan)  targets=(tarnix_tests) ;;
  tsan)  targets=(tarnix_engine_tests tarnix_dsp_tests tarnix_editor_tests tarnix_clap_tests tarnix_lv2_tests) ;;
  rtsan) targets=(tarnix_realtime_tests) ;;
  *) echo "usage: scripts/sanitize.sh asan|tsan|rtsan [BUILD_DIR]" >&2; exit 2 ;;
esac

"$here/install-deps.sh" --sanitizers
source "$here/sanitizer-env.sh"
build="${2:-$root/build-$mode}"
jobs="${TARNIX_JOBS:-2}"

configure_sanitized "$mode" "$build"
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

# Suites not built in this mode register a *_NOT_BUILT test; skip those.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 900 -E '_NOT_BUILT'
