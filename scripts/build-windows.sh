#!/usr/bin/env bash
# Builds the Windows x86-64 plug-in (build-win/Gate_artefacts/Release/VST3/Gate.vst3) and the
# Windows test host on a Debian 12 machine, cross-compiled with MinGW-w64. Installs what the cross
# build needs on first use (cross/windows/prepare.sh); later runs reuse it and rebuild only what
# changed. The Linux build is not touched.
#
# Usage: scripts/build-windows.sh [--check]
#   --check   then runs scripts/test-windows.sh (resource check and the Wine run)
# GATE_JOBS sets the parallel jobs (default 6).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${GATE_JOBS:-6}

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: scripts/build-windows.sh [--check]" >&2; exit 2 ;;
esac

. "$root/scripts/lib/invoking-user.sh"
run_as_checkout_user --windows "$root/scripts/build-windows.sh" "$@"

GATE_JOBS=$jobs "$root/cross/windows/prepare.sh"

cd "$root"
cmake --preset windows-cross >/dev/null
cmake --build --preset windows-cross -j"$jobs"
echo "build-windows: $root/build-win/Gate_artefacts/Release/VST3/Gate.vst3"

if [ $check = 1 ]; then
  exec "$root/scripts/test-windows.sh"
fi
