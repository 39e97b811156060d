#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine and fetches JUCE 8. Run it as yourself:
# missing Debian packages are installed through sudo, everything else belongs to you.
# Safe to run again: every step checks whether its work is already done.
# Usage: scripts/setup.sh [--packages-only]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/lib/packages.sh"
third_party="$root/third_party"
juce_dir="$third_party/juce"

packages=(
  build-essential cmake ninja-build pkg-config ccache dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libfreetype-dev libfontconfig1-dev libasound2-dev libcurl4-openssl-dev libgl-dev
  zlib1g-dev libpng-dev libjpeg-dev libexpat1-dev
  xvfb xauth
  clang libclang-rt-14-dev
)

install_packages "to build and test the plug-in" "${packages[@]}"
if [ "${1:-}" = --packages-only ]; then
  exit 0
fi

# Debian 12 ships JUCE 7 only, so the JUCE 8 source comes from Debian 13's source package,
# fetched through a private apt configuration that leaves the system's sources alone.
if [ ! -f "$juce_dir/CMakeLists.txt" ]; then
  apt_root="$third_party/apt"
  mkdir -p "$apt_root/lists/partial" "$apt_root/cache/archives/partial" "$apt_root/etc" "$third_party/src"
  cat > "$apt_root/etc/sources.list" <<SOURCES
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
SOURCES
  : > "$apt_root/etc/status"
  apt_opts=(
    -o "Dir::Etc::SourceList=$apt_root/etc/sources.list"
    -o "Dir::Etc::SourceParts=-"
    -o "Dir::State::Lists=$apt_root/lists"
    -o "Dir::Cache=$apt_root/cache"
    -o "Dir::State::status=$apt_root/etc/status"
    -o "APT::Get::Only-Source=true"
  )
  apt-get "${apt_opts[@]}" update -qq
  ( cd "$third_party/src" && rm -rf juce-* juce_* && apt-get "${apt_opts[@]}" source --download-only juce )
  dsc=$(ls "$third_party/src"/juce_*.dsc | head -n 1)
  rm -rf "$juce_dir.tmp"
  dpkg-source --no-check -x "$dsc" "$juce_dir.tmp"
  mv "$juce_dir.tmp" "$juce_dir"
fi
# Our own fixes to the framework, on every run, so that a tree unpacked before them gets them too.
bash "$root/scripts/apply-juce-patches.sh" "$juce_dir"
echo "setup: JUCE $(sed -n 's/^project(JUCE VERSION \([0-9.]*\).*/\1/p' "$juce_dir/CMakeLists.txt") in $juce_dir"
