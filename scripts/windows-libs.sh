#!/usr/bin/env bash
# Builds the static libpng and libjpeg that JUCE's graphics module includes, for
# Windows x64 with the MinGW toolchain, from Debian's own source packages (the
# versions the Linux build links). Debian ships no MinGW builds of them.
# The sources come through a deb-src list of our own, in BUILD_DIR/deps/apt:
# the system's apt configuration is neither read nor changed. The result is kept
# in BUILD_DIR/deps/prefix and rebuilt only when the versions change.
# Usage: scripts/windows-libs.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps="$(mkdir -p "$1/deps" && cd "$1/deps" && pwd)"
prefix="$deps/prefix"
toolchain="$root/cmake/x86_64-w64-mingw32.cmake"

# The source versions of the libraries the Linux build links.
source_version() { dpkg-query -W -f='${source:Version}\n' "$1" 2>/dev/null | head -n 1 || true; }
png_version="$(source_version libpng-dev)"
jpeg_version="$(source_version libjpeg62-turbo-dev)"
wanted="libpng1.6=${png_version:-latest} libjpeg-turbo=${jpeg_version:-latest}"
if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$wanted" ]; then
  echo "windows-libs: $wanted already built in $prefix"
  exit 0
fi

apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security $codename-security main
EOF
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)"
  -o "Debug::NoLocking=1"
)
apt-get "${apt_options[@]}" -qq update

src="$deps/src"
rm -rf "$src" "$prefix"
mkdir -p "$src"
fetch() {
  local package="$1" version="$2" candidate
  # The Linux build's version first; then the others the archive lists, newest
  # first (a mirror may list a security update whose sources it does not serve).
  for candidate in $version $(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V); do
    if (cd "$src" && apt-get "${apt_options[@]}" -qq source "$package=$candidate" >/dev/null 2>&1); then
      echo "windows-libs: $package $candidate"
      return 0
    fi
  done
  echo "windows-libs: cannot fetch the sources of $package" >&2
  return 1
}
fetch libpng1.6 "$png_version"
fetch libjpeg-turbo "$jpeg_version"

# ccache with paths relative to the deps folder hits in every checkout.
launcher=()
if command -v ccache >/dev/null; then
  launcher=("-DCMAKE_C_COMPILER_LAUNCHER=$(command -v cmake);-E;env;CCACHE_BASEDIR=$deps;CCACHE_NOHASHDIR=1;ccache")
fi
build_lib() {
  local source_dir="$1"
  shift
  cmake -S "$source_dir" -B "$source_dir/build-win64" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "${launcher[@]}" -Wno-dev "$@" >/dev/null
  cmake --build "$source_dir/build-win64" --parallel "${TARNIX_JOBS:-2}" --target install >/dev/null
}

build_lib "$(echo "$src"/libpng1.6-*/)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_USE_STATIC_LIBS=ON
jpeg_src="$(echo "$src"/libjpeg-turbo-*/)"
build_lib "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF

# JUCE defines JPEG_INTERNALS, so jpeglib.h includes jpegint.h as well.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# The Windows jconfig.h leaves out its boolean typedef once rpcndr.h has been
# read; JUCE includes jpeglib.h inside a namespace of its own after windows.h,
# and that namespace then has no boolean. Both are unsigned char, so the
# typedef can always be made.
sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* always: JUCE reads this inside a namespace */|' "$prefix/include/jconfig.h"
grep -q 'typedef unsigned char boolean' "$prefix/include/jconfig.h"

echo "$wanted" >"$prefix/.built"
echo "windows-libs: built $wanted into $prefix"
