#!/usr/bin/env bash
# Fuzzes saved states with libFuzzer (ASan + UBSan) on one core.
# Usage: scripts/fuzz.sh [SECONDS] [BUILD_DIR]   (default: 60 s, build-asan)
# New coverage goes to BUILD_DIR/fuzz-corpus, a crash or hang to BUILD_DIR/fuzz-findings/
# (copy it to tests/fixtures/states/found/ once understood). The kept inputs in
# tests/fixtures/states are
# read, never written. Exits non-zero when something is found.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${1:-60}"

"$here/install-deps.sh" --sanitizers
source "$here/sanitizer-env.sh"
build="${2:-$root/build-asan}"
fuzz="$root/tests/fuzz"
kept_dir="$root/tests/fixtures/states"

[ -f "$build/CMakeCache.txt" ] || configure_sanitized asan "$build"
cmake --build "$build" --parallel "${TARNIX_JOBS:-2}" --target tarnix_state_fuzzer

kept=()
for folder in corpus found crafted seeds; do
  [ -d "$kept_dir/$folder" ] && kept+=("$kept_dir/$folder")
done
mkdir -p "$build/fuzz-corpus" "$build/fuzz-findings"

"$build/tests/fuzz/tarnix_state_fuzzer" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
  -dict="$fuzz/state.dict" -artifact_prefix="$build/fuzz-findings/" -print_final_stats=1 \
  "$build/fuzz-corpus" "${kept[@]}"
