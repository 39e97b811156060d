#!/usr/bin/env bash
# Applies our own fixes to an unpacked JUCE tree: the patches listed in patches/juce/series, in
# order. A patch already applied is left alone, so running it again changes nothing; one that
# neither applies nor is applied stops with an error, since Debian's package must have changed
# under it. Usage: scripts/apply-juce-patches.sh JUCE_TREE
set -euo pipefail

tree=${1:?usage: apply-juce-patches.sh JUCE_TREE}
patches=$(cd "$(dirname "${BASH_SOURCE[0]}")/../patches/juce" && pwd)

# No fuzz either way: a patch that only fits loosely is treated as not fitting.
try_patch() {
  patch -d "$tree" -p1 -F0 -f -s --dry-run "$@" >/dev/null 2>&1
}

while read -r name; do
  case "$name" in '' | '#'*) continue ;; esac
  file="$patches/$name"

  if try_patch -R <"$file"; then
    continue
  elif try_patch <"$file"; then
    echo "setup: applying $name to $tree"
    patch -d "$tree" -p1 -F0 -f -s --no-backup-if-mismatch <"$file"
  else
    echo "setup: the JUCE patch $name neither applies to $tree nor is already applied." >&2
    echo "setup: Debian's JUCE source package has probably changed; patches/juce/$name needs updating." >&2
    exit 1
  fi
done <"$patches/series"
