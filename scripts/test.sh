#!/usr/bin/env bash
# Builds everything and runs the whole test suite under a virtual X display.
# Usage: scripts/test.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

"$root/scripts/build.sh" "$build"

# Editor tests open real windows; xvfb-run gives them a display of their own.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$build" --output-on-failure --parallel "${TARNIX_JOBS:-2}" --timeout 600

# The Debian package and the portable archive, checked as a user meets them.
"$root/scripts/test-package.sh" "$build"

# The engine tests again for arm64 under qemu, where the cross tools are installed.
if command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null; then
  "$root/scripts/test-arm64.sh" "${build%/}-arm64"
fi

# The Windows x64 build and its tests under Wine, where the cross tools are installed.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null && [ -x /usr/lib/wine/wine64 ] && command -v makensis >/dev/null; then
  "$root/scripts/test-windows.sh" "${build%/}-win64"
fi
