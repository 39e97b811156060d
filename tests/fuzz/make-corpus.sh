#!/usr/bin/env bash
# Writes the fuzzer's seed corpus: real state blocks (magic, little-endian text length, the XML
# text, a zero byte) as the processor writes them, and variants it must also take.
set -euo pipefail

out=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/corpus}
mkdir -p "$out"

decl='<?xml version="1.0" encoding="UTF-8"?> '

# block FILE TEXT [LENGTH]: LENGTH defaults to the text's size in bytes.
block() {
    local file=$1 text=$2
    local length=${3:-$(printf '%s' "$text" | wc -c)}
    {
        printf '\x56\x43\x32\x21'
        printf "\\x$(printf %02x $((length & 255)))\\x$(printf %02x $(((length >> 8) & 255)))"
        printf "\\x$(printf %02x $(((length >> 16) & 255)))\\x$(printf %02x $(((length >> 24) & 255)))"
        printf '%s' "$text"
        printf '\x00'
    } > "$out/$file"
}

block fresh.bin "$decl"'<Parameters><PARAM id="attack" value="1.0"/><PARAM id="release" value="120.0"/><PARAM id="threshold" value="-40.0"/></Parameters>'
block partial.bin "$decl"'<Parameters><PARAM id="threshold" value="-20.0"/></Parameters>'
block extra-children.bin "$decl"'<Parameters><PARAM id="attack" value="2.0" note="fast &amp; tight"/><PARAM id="hold" value="5.0"/><Extra a="1"><Nested b="&#233;"/><!-- c --><![CDATA[x]]></Extra><PARAM id="release" value="600"/><PARAM id="threshold" value="-33.3"/></Parameters>'
block capitals.bin "$decl"'<PARAMETERS><PARAM id="threshold" value="-12.5"/><PARAM id="release" value="80"/></PARAMETERS>'
block long-length.bin "$decl"'<Parameters><PARAM id="release" value="30"/></Parameters>' 100000
block binary.bin "$decl"'<Parameters><PARAM id="threshold" value="-20.0"/><Extra base64:blob="3..Df." note="d&#233;j&#224;"/></Parameters>'
