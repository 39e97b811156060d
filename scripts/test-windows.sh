#!/usr/bin/env bash
# Checks the Windows build made by scripts/build-windows.sh:
#   1. the module's machine type, exports, imports, version resource and manifest (pefile);
#   2. gate-host.exe loads the bundle under Wine and prints what a host sees;
#   3. the test host's integration tests under Wine: identity, parameters, programs, buses,
#      latency, audio against the engine, automation, bypass and state round trip;
#   4. the engine built for Windows renders the same bytes as the engine built for Linux.
# Wine runs headless (no display) in its own prefix, build-win/wine.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-win"
bundle="$build/Gate_artefacts/Release/VST3/Gate.vst3"
run_windows=("$root/cross/windows/wine-run.sh" "$build/wine")

for f in "$bundle/Contents/x86_64-win/Gate.vst3" "$build/tests/host/gate-host.exe" \
         "$build/tests/host/HostTests.exe" "$build/engine-render.exe"; do
  if [ ! -f "$f" ]; then
    echo "test-windows: $f is missing; run scripts/build-windows.sh first" >&2
    exit 1
  fi
done

. "$root/scripts/lib/steps.sh"

compare_engines() {
  local p="$root/src/processor"
  # The same flags as the plug-in's Release build of the engine.
  g++ -std=c++17 -O3 -DNDEBUG -I "$root/src" "$root/cross/windows/EngineRender.cpp" \
    "$p/GainSmoother.cpp" "$p/GateEngine.cpp" "$p/GateStateMachine.cpp" "$p/LevelDetector.cpp" \
    "$p/LookaheadDelay.cpp" -o "$build/engine-render-linux" || return 1
  "$build/engine-render-linux" "$build/engine-linux.f32" || return 1
  "${run_windows[@]}" "$build/engine-render.exe" "$build/engine-windows.f32" || return 1
  cmp "$build/engine-linux.f32" "$build/engine-windows.f32"
}

step "resource check" /usr/bin/python3 "$root/cross/windows/check-module.py" "$bundle"
step "gate-host under Wine" "${run_windows[@]}" "$build/tests/host/gate-host.exe" "$bundle"
step "host tests under Wine" bash -c 'cd "$1" && shift && "$@"' _ "$build/tests/host" \
  "${run_windows[@]}" "$build/tests/host/HostTests.exe"
step "engine output, Windows against Linux" compare_engines

finish_steps
