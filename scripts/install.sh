#!/usr/bin/env bash
# Installs what the build needs, builds Gate.vst3, installs it where Linux VST3 hosts look for
# plug-ins (~/.vst3) and shows it working in our VST3 test host.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
jobs=$(nproc)

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$jobs" --target Gate_VST3 GateHost

bundle="$build/Gate_artefacts/Release/VST3/Gate.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Gate.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Gate.vst3"
echo

"$build/tests/host/gate-host" "$HOME/.vst3/Gate.vst3"
