#!/usr/bin/env bash
# Resource compiler for the cross build, called as CMake calls windres:
#   windres-wrapper.sh -O coff <defines> <includes> <flags> SOURCE OBJECT
# windres hands -D values to its preprocessor through a shell without their quotes, which breaks
# string-valued macros such as JUCE_USER_DEFINED_RC_FILE. So the preprocessor runs here, and
# windres gets its output plus the include directories, where it looks for the files that
# resource statements name (the manifest).
set -euo pipefail
triple=x86_64-w64-mingw32
args=("$@")
count=${#args[@]}
source=${args[count - 2]}
object=${args[count - 1]}
cpp=()
includes=()
i=0
while [ $i -lt $((count - 2)) ]; do
    arg=${args[i]}
    case $arg in
        -O) i=$((i + 1)) ;;
        -I) i=$((i + 1)); includes+=(-I "${args[i]}") ;;
        -I*) includes+=(-I "${arg#-I}") ;;
        *) cpp+=("$arg") ;;
    esac
    i=$((i + 1))
done
preprocessed=$(mktemp --suffix=.rc)
trap 'rm -f "$preprocessed"' EXIT
"$triple-gcc-posix" -E -xc -DRC_INVOKED "${cpp[@]}" "${includes[@]}" "$source" -o "$preprocessed"
"$triple-windres" -O coff "${includes[@]}" "$preprocessed" "$object"
