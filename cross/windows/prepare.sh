#!/usr/bin/env bash
# Prepares everything the Windows x86-64 cross build needs on a Debian 12 machine:
#   - Debian packages: the MinGW-w64 cross compiler, Wine, pefile, zlib for MinGW;
#   - mingw-w64 v12 headers and import libraries from Debian 13 (Debian 12's v10 lacks parts of the
#     Direct2D, DirectWrite and UI Automation interfaces JUCE 8 uses), fetched with a private apt
#     configuration that leaves the system's sources alone;
#   - a copy of the JUCE tree with one Windows-only fix (third_party/juce-win);
#   - libpng, libjpeg-turbo, expat and GoogleTest built for MinGW from Debian's sources.
# Every step is skipped when its result is already there, so running it again is quick. Run it as
# yourself: only missing Debian packages are installed through sudo.
# Usage: cross/windows/prepare.sh [--packages-only]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/scripts/lib/packages.sh"
third_party="$root/third_party"
win="$third_party/windows"
jobs=${GATE_JOBS:-6}

packages=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
  wine64 wine python3-pefile
  cmake ninja-build ccache dpkg-dev xz-utils
)

install_packages "for the Windows cross build" "${packages[@]}"
if [ "${1:-}" = --packages-only ]; then
  exit 0
fi

if [ ! -f "$third_party/juce/CMakeLists.txt" ]; then
  "$root/scripts/setup.sh"
fi

mkdir -p "$win"

# --- private apt configuration: Debian 13 binary packages, Debian 12 source packages ---------------
apt_root="$win/apt"
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_root/etc/sources.list"
  -o "Dir::Etc::SourceParts=-"
  -o "Dir::Etc::Preferences=/dev/null"
  -o "Dir::Etc::PreferencesParts=$apt_root/etc/preferences.d"
  -o "Dir::State::Lists=$apt_root/lists"
  -o "Dir::Cache=$apt_root/cache"
  -o "Dir::State::status=$apt_root/etc/status"
  -o "APT::Architectures::=amd64"
  -o "Acquire::Languages=none"
  -o "APT::Sandbox::User=root"
)
apt_ready=0
private_apt() {
  if [ $apt_ready = 0 ]; then
    mkdir -p "$apt_root/lists/partial" "$apt_root/cache/archives/partial" "$apt_root/etc/preferences.d"
    cat > "$apt_root/etc/sources.list" <<SOURCES
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
SOURCES
    : > "$apt_root/etc/status"
    apt-get "${apt_opts[@]}" update -qq
    apt_ready=1
  fi
  apt-get "${apt_opts[@]}" "$@"
}

# --- mingw-w64 v12 headers and import libraries ------------------------------------------------------
sysroot="$win/mingw-w64"
if [ ! -f "$sysroot/.done" ]; then
  echo "prepare-windows: fetching mingw-w64 v12 headers and libraries"
  mkdir -p "$win/debs"
  ( cd "$win/debs" && rm -f mingw-w64-*.deb && private_apt -qq download mingw-w64-x86-64-dev mingw-w64-common )
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  for deb in "$win"/debs/mingw-w64-*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
  done
  test -f "$sysroot/usr/x86_64-w64-mingw32/include/uiautomationclient.h"
  test -f "$sysroot/usr/x86_64-w64-mingw32/lib/crt2.o"
  touch "$sysroot/.done"
fi

# --- JUCE for Windows: the shared tree, hard-linked, with one file pair replaced -----------------------
# Debian's JUCE adds operator<< (String&, unsigned int) for 32-bit Linux; on Windows juce_wchar is
# unsigned int, so it collides with the character overload. The copy limits it to UTF-32 wchar_t.
# It is copied from the tree with our own patches applied; a copy made before a patch was added
# or changed is made again, as the patches' content is part of its key.
juce_win="$third_party/juce-win"
bash "$root/scripts/apply-juce-patches.sh" "$third_party/juce"
juce_patches_id=$(cat "$root/patches/juce/series" "$root"/patches/juce/*.patch | sha256sum | cut -c1-16)
juce_id="$(stat -c '%i %Y' "$third_party/juce/modules/juce_core/text/juce_String.cpp") $juce_patches_id"
if [ "$(cat "$juce_win/.source" 2>/dev/null)" != "$juce_id" ]; then
  echo "prepare-windows: making $juce_win"
  rm -rf "$juce_win"
  cp -al "$third_party/juce" "$juce_win"
  text="modules/juce_core/text"
  for f in juce_String.h juce_String.cpp; do
    rm "$juce_win/$text/$f"
    python3 - "$third_party/juce/$text/$f" "$juce_win/$text/$f" <<'PY'
import re, sys
source, target = sys.argv[1], sys.argv[2]
text = open(source, encoding="utf-8", newline="").read()
pattern = re.compile(r"^(JUCE_API String& JUCE_CALLTYPE operator<< \(String& (?:s1|string1), unsigned int number\)[^\n]*\n)", re.M)
eol = "\r\n" if "\r\n" in text else "\n"
text, count = pattern.subn(lambda m: "#if JUCE_NATIVE_WCHAR_IS_UTF32" + eol + m.group(1) + "#endif" + eol, text)
if count != 1:
    sys.exit(f"expected one unsigned int operator<< in {source}, found {count}")
open(target, "w", encoding="utf-8", newline="").write(text)
PY
  done
  echo "$juce_id" > "$juce_win/.source"
fi

# --- libraries for MinGW from Debian's source packages ----------------------------------------------
prefix="$win/prefix"
toolchain="$here/toolchain.cmake"
mkdir -p "$prefix/include" "$prefix/lib" "$win/src"

# zlib is Debian's own MinGW build; copied next to the others so no v10 header directory is needed.
if [ ! -f "$prefix/lib/libz.a" ]; then
  cp /usr/x86_64-w64-mingw32/include/zlib.h /usr/x86_64-w64-mingw32/include/zconf.h "$prefix/include/"
  cp /usr/x86_64-w64-mingw32/lib/libz.a "$prefix/lib/"
fi

# unpack_source PACKAGE: unpacks Debian 12's source package (with Debian's patches) into $win/src/PACKAGE
unpack_source() {
  local package=$1
  if [ ! -f "$win/src/$package/.done" ]; then
    mkdir -p "$win/src/dl-$package"
    ( cd "$win/src/dl-$package" && ls ./*.dsc >/dev/null 2>&1 || private_apt -qq source --download-only "$package" >/dev/null )
    rm -rf "$win/src/$package"
    dpkg-source --no-check -x "$(ls "$win/src/dl-$package"/*.dsc | head -n 1)" "$win/src/$package" >/dev/null
    touch "$win/src/$package/.done"
  fi
}

# cmake_build NAME SOURCE_DIR ARGS...: builds and installs a CMake project into $prefix.
cmake_build() {
  local name=$1 source=$2
  shift 2
  local log="$win/build-$name.log"
  if ! {
    cmake -S "$source" -B "$win/build-$name" -G Ninja -Wno-dev \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" &&
    cmake --build "$win/build-$name" -j"$jobs" &&
    cmake --install "$win/build-$name"
  } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "prepare-windows: building $name failed, see $log" >&2
    exit 1
  fi
}

if [ ! -f "$prefix/lib/libpng16.a" ]; then
  echo "prepare-windows: building libpng for MinGW"
  unpack_source libpng1.6
  cmake_build libpng "$win/src/libpng1.6" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
fi

if [ ! -f "$prefix/lib/libjpeg.a" ]; then
  echo "prepare-windows: building libjpeg-turbo for MinGW"
  unpack_source libjpeg-turbo
  cmake_build libjpeg "$win/src/libjpeg-turbo" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include"
  # JUCE includes jpeglib.h with JPEG_INTERNALS, as Debian's libjpeg development package allows.
  cp "$win/src/libjpeg-turbo/jpegint.h" "$prefix/include/"
fi

# The plug-in reads its saved state with expat, linked statically like the others.
if [ ! -f "$prefix/lib/libexpat.a" ]; then
  echo "prepare-windows: building expat for MinGW"
  unpack_source expat
  # Debian's security patches test "XML_DTD == 1", as its autotools build defines it; the CMake
  # template defines it empty.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$win/src/expat/expat/expat_config.h.cmake"
  cmake_build expat "$win/src/expat/expat" \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DCMAKE_INSTALL_LIBDIR=lib
fi

if [ ! -f "$prefix/lib/libgtest.a" ]; then
  echo "prepare-windows: building GoogleTest for MinGW"
  cmake_build googletest /usr/src/googletest -DCMAKE_INSTALL_LIBDIR=lib -Dgtest_disable_pthreads=OFF
fi

echo "prepare-windows: ready ($win)"
