#!/bin/sh
# Runs a Windows x86-64 program under Wine, headless, in a Wine prefix of the build's own.
# Usage: wine-run.sh PREFIX_DIR PROGRAM [ARGS...]
set -eu
WINEPREFIX=$1
shift
export WINEPREFIX WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installers, and no dialogs asking for them.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    # Parallel runs (test discovery) must not create the same prefix at once. wineserver --wait
    # returns once the new prefix is written out.
    flock "$WINEPREFIX/.create-lock" sh -c '
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot --init >/dev/null 2>&1
            wineserver --wait
        fi'
fi
exec wine "$@"
