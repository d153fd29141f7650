#!/usr/bin/env bash
# Builds Tarnix and makes its two packages in BUILD_DIR/packages/:
#   tarnix_<version>_<arch>.deb               the Debian package (sudo apt install ./that.deb)
#   tarnix-<version>-linux-<arch>.tar.gz      the portable archive (unpack, ./install.sh)
# Usage: scripts/package.sh [BUILD_DIR]           (default: build)
#        scripts/package.sh --arm64 [BUILD_DIR]   cross-built for arm64 (default: build-arm64-package)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" = --arm64 ]; then
  build="${2:-$root/build-arm64-package}"
  "$root/scripts/install-deps.sh"
  # Only what the packages hold: the plug-ins, the app, tarnix-render and the
  # files packaging makes. The build-time helper (tarnix-presets, which writes the
  # presets and the LV2 bundle's Turtle) is an arm64 program too and runs under
  # qemu (the toolchain's emulator).
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTARNIX_BUILD_TESTS=OFF -DTARNIX_BUILD_BENCHMARKS=OFF
  cmake --build "$build" --parallel "${TARNIX_JOBS:-2}" \
    --target Tarnix_VST3 Tarnix_LV2 Tarnix_Standalone tarnix-render tarnix_package_files
  (cd "$build" && cpack --config CPackConfig.cmake)
else
  build="${1:-$root/build}"
  "$root/scripts/build.sh" "$build"
  cmake --build "$build" --target package
fi

echo
echo "Packages:"
ls -l "$build/packages/"*.deb "$build/packages/"*.tar.gz
