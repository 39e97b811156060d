#!/usr/bin/env bash
# Builds the state fuzzer (clang with AddressSanitizer and UndefinedBehaviorSanitizer) in build-fuzz
# and runs it for a bounded time on a scratch copy of the seed corpus, so the repository's corpus
# stays small; then the component state fuzzer (the built bundle's IComponent::setState) the same
# way. Usage: scripts/run-fuzzer.sh [seconds for each, default 60]. Fails on any finding; the input
# that caused it is left in build-fuzz/fuzz-findings.
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-fuzz"
jobs=${GATE_JOBS:-4}

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGATE_BUILD_FUZZERS=ON \
    -DGATE_SANITIZE=address,undefined \
    -DGATE_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs" --target StateFuzzer ComponentStateFuzzer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# fuzz TARGET CORPUS DICTIONARY: runs one fuzzer on a scratch copy of its corpus in tests/fuzz.
fuzz() {
    cp -r "$root/tests/fuzz/$2" "$work/$2"
    "$build/tests/fuzz/$1" \
        -max_total_time="$seconds" \
        -timeout=10 \
        -rss_limit_mb=2048 \
        -dict="$root/tests/fuzz/$3" \
        -artifact_prefix="$findings/$1-" \
        -print_final_stats=1 \
        "$work/$2"
}

fuzz StateFuzzer corpus state.dict
fuzz ComponentStateFuzzer component-corpus component.dict
