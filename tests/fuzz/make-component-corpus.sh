#!/usr/bin/env bash
# Writes the component state fuzzer's seed corpus: whole component states as the VST3 wrapper
# stores them, a processor block (from make-corpus.sh) followed by the wrapper's trailer.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$here/component-corpus}
mkdir -p "$out"
blocks=$(mktemp -d)
trap 'rm -rf "$blocks"' EXIT
bash "$here/make-corpus.sh" "$blocks"

# state FILE BLOCK BYPASS: the block, a zero int64, the private tree (its type, one property
# Bypass holding a bool var, no children), the tree's 29 bytes as an int64, the marker.
state() {
    local value='\003'
    [ "$3" = on ] && value='\002'
    {
        cat "$blocks/$2"
        printf '\000\000\000\000\000\000\000\000'
        printf "JUCEPrivateData\\000\\001\\001Bypass\\000\\001\\001$value\\000"
        printf '\035\000\000\000\000\000\000\000'
        printf 'JUCEPrivateData'
    } > "$out/$1"
}

state fresh.bin fresh.bin off
state partial-bypassed.bin partial.bin on
state extra-children-bypassed.bin extra-children.bin on
