#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Tarnix need.
# Packages already present are skipped; apt-get runs through sudo when we are not root.
# Usage: scripts/install-deps.sh [--sanitizers] [--format] [--hosts] [--ardour]
#   --sanitizers  clang 19 and its sanitizer runtimes, for scripts/sanitize.sh and scripts/fuzz.sh
#   --format      clang-format 19, for scripts/format.sh
#   --hosts       Qtractor, the JACK server and xdotool, to try the CLAP plug-in in a real host
#   --ardour      Ardour 7, for scripts/ardour-check.sh (the LV2 plug-in in a real host)
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache
  # JUCE 7.0.5 and the system libraries its modules link
  juce-modules-source lv2-dev
  # the CLAP 1.1.1 C headers (under /usr/share/dpf/distrho/src/clap/)
  dpf-source
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  # tarnix-render's input files (libmpg123 for MPEG audio)
  libsndfile1-dev libmpg123-dev
  libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
  libxcursor-dev libxcomposite-dev libgl-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # a real display for editor tests and screenshots
  xvfb xauth x11-apps imagemagick
  # fonts for the editor's text
  fonts-liberation
  # checking rendered audio
  sox
  # the LV2 plug-in's tests: lilv to host it, lv2apply (lilv-utils), sord_validate (sordi) for lv2_validate
  liblilv-dev lilv-utils sordi
  # the Debian package and the portable archive: runtime dependencies (dpkg-shlibdeps),
  # package checks, desktop entry checks, manual pages
  dpkg-dev lintian desktop-file-utils man-db groff-base gzip
)
for option in "$@"; do
  case "$option" in
    # ASan, UBSan, TSan, RTSan and libFuzzer runtimes; llvm-symbolizer for readable reports
    --sanitizers) packages+=(clang-19 libclang-rt-19-dev llvm-19) ;;
    # the formatter the sources' .clang-format is written for
    --format) packages+=(clang-format-19) ;;
    --hosts) packages+=(qtractor jackd2 xdotool) ;;
    --ardour) packages+=(ardour) ;;
    *) echo "usage: scripts/install-deps.sh [--sanitizers] [--format] [--hosts] [--ardour]" >&2; exit 2 ;;
  esac
done

# The arm64 cross build of the engine tests, run under qemu-user (x86-64 hosts).
arm64_packages=(
  crossbuild-essential-arm64 qemu-user
  zlib1g-dev:arm64 libflac-dev:arm64 libvorbis-dev:arm64 libogg-dev:arm64 libpng-dev:arm64 libjpeg-dev:arm64
  libfreetype-dev:arm64 libasound2-dev:arm64 libx11-dev:arm64 libxext-dev:arm64 libxinerama-dev:arm64
  libxrandr-dev:arm64 libxcursor-dev:arm64 libxcomposite-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64
  # dpkg-shlibdeps names the arm64 package's C++ runtime from this one (scripts/package.sh --arm64)
  libstdc++6:arm64
)
# The Windows x64 cross build (MinGW-w64, posix threads), its tests under Wine
# and its installer (NSIS); libpng and libjpeg come from Debian's sources
# (scripts/windows-libs.sh), GoogleTest from the googletest package above.
windows_packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine wine64 nsis
)
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  packages+=("${arm64_packages[@]}" "${windows_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [[ " ${missing[*]}" == *":arm64"* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
