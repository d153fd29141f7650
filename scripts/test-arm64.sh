#!/usr/bin/env bash
# Cross-builds the processor and its engine tests for arm64 and runs them under
# qemu-user: the golden renders and the lanes (NEON there) must pass too.
# Needs the cross tools that scripts/install-deps.sh installs on x86-64.
# Usage: scripts/test-arm64.sh [BUILD_DIR]   (default: build-arm64)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-arm64}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTARNIX_SHARED_CODE_ONLY=ON -DTARNIX_BUILD_TOOLS=OFF \
  -DTARNIX_BUILD_BENCHMARKS=OFF -DTARNIX_TEST_AREAS=engine
cmake --build "$build" --parallel "${TARNIX_JOBS:-2}" --target tarnix_engine_tests
ctest --test-dir "$build" --output-on-failure --parallel "${TARNIX_JOBS:-2}" --timeout 900
