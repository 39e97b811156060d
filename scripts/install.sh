#!/usr/bin/env bash
# Installs what the build needs, builds Gate.vst3, installs it where Linux VST3 hosts look for
# plug-ins (~/.vst3 of whoever runs it) and shows it working in our VST3 test host. Run it as
# yourself: sudo is asked for only when Debian packages are missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
jobs=$(nproc)

. "$root/scripts/lib/invoking-user.sh"
run_as_checkout_user "$root/scripts/install.sh" "$@"

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$jobs" --target Gate_VST3 GateHost

bundle="$build/Gate_artefacts/Release/VST3/Gate.vst3"
installed="$HOME/.vst3/Gate.vst3"
replaced=""
if [ -e "$installed" ]; then
  replaced=" (replacing the one installed before)"
fi
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $installed$replaced"
if started_with_sudo; then
  echo "Note: this ran as root through sudo, so the plug-in went to root's $installed, where"
  echo "$SUDO_USER's hosts do not look. Run 'bash scripts/install.sh' as $SUDO_USER, without sudo, from"
  echo "a checkout of theirs: it installs into their ~/.vst3 and asks for sudo only for missing packages."
fi
echo

"$build/tests/host/gate-host" "$installed"
