#!/usr/bin/env bash
# Builds the suites with clang 19's sanitizers and runs them under a virtual X display.
# Usage: scripts/sanitize.sh asan|tsan|rtsan [BUILD_DIR]   (default: build-asan, build-tsan, build-rtsan)
#   asan   AddressSanitizer + UndefinedBehaviorSanitizer: every suite, and the fuzz
#          target over every kept input (tests/fuzz)
#   tsan   ThreadSanitizer: the engine and editor suites
#   rtsan  RealtimeSanitizer: processBlock on a real-time thread (tests/realtime)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:?usage: scripts/sanitize.sh asan|tsan|rtsan [BUILD_DIR]}"
build="${2:-$root/build-$mode}"
jobs="${TARNIX_JOBS:-2}"

case "$mode" in
  asan)  options=(-DTARNIX_SANITIZE=address,undefined -DTARNIX_FUZZ=ON); targets=(all) ;;
  tsan)  options=(-DTARNIX_SANITIZE=thread); targets=(tarnix_engine_tests tarnix_editor_tests) ;;
  rtsan) options=(-DTARNIX_SANITIZE=realtime); targets=(tarnix_realtime_tests) ;;
  *) echo "usage: scripts/sanitize.sh asan|tsan|rtsan [BUILD_DIR]" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh" --sanitizers
source "$root/scripts/sanitizer-env.sh"

generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi

cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
  -DTARNIX_BUILD_BENCHMARKS=OFF "${options[@]}"
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

# Suites that were not built for this mode register a *_NOT_BUILT test; skip those.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 900 -E '_NOT_BUILT'
