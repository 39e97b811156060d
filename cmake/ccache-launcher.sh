#!/bin/sh
# Compiler launcher: ccache with paths made relative to the source tree, so that build folders
# and clones elsewhere share cached objects.
CCACHE_BASEDIR=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR
exec ccache "$@"
