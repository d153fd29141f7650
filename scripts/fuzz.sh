#!/usr/bin/env bash
# Fuzzes saved states with libFuzzer (ASan + UBSan) on one core.
# Usage: scripts/fuzz.sh [SECONDS] [BUILD_DIR]   (default: 60 s, build-asan)
# New coverage goes to BUILD_DIR/fuzz-corpus, a crash or hang to BUILD_DIR/fuzz-findings/
# (copy it to tests/fuzz/found/ once understood). The kept inputs in tests/fuzz are
# read, never written. Exits non-zero when something is found.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${2:-$root/build-asan}"
fuzz="$root/tests/fuzz"

"$root/scripts/install-deps.sh" --sanitizers
source "$root/scripts/sanitizer-env.sh"

if [ ! -x "$build/tests/fuzz/tarnix_state_fuzzer" ]; then
  generator=()
  if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
    -DTARNIX_BUILD_BENCHMARKS=OFF -DTARNIX_SANITIZE=address,undefined -DTARNIX_FUZZ=ON
fi
cmake --build "$build" --parallel "${TARNIX_JOBS:-2}" --target tarnix_state_fuzzer

kept=()
for folder in corpus found crafted seeds; do
  [ -d "$fuzz/$folder" ] && kept+=("$fuzz/$folder")
done
mkdir -p "$build/fuzz-corpus" "$build/fuzz-findings"

"$build/tests/fuzz/tarnix_state_fuzzer" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
  -dict="$fuzz/state.dict" -artifact_prefix="$build/fuzz-findings/" -print_final_stats=1 \
  "$build/fuzz-corpus" "${kept[@]}"
