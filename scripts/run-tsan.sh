#!/usr/bin/env bash
# Builds the concurrency tests with ThreadSanitizer in build-tsan and runs them.
# Convention: a test runs here when its name contains "Concurrency" (the GoogleTest suite, e.g.
# TEST (StateConcurrency, ...)), and it lives in a test executable whose target name ends in
# "ConcurrencyTests", which this script finds and builds. Fails on any report.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-tsan"
jobs=${GATE_JOBS:-4}

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGATE_SANITIZE=thread \
    -DGATE_BUILD_BENCHMARKS=OFF

mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*ConcurrencyTests\): .*/\1/p' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
    echo "run-tsan: no *ConcurrencyTests targets found" >&2
    exit 1
fi

cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --test-dir "$build" -R Concurrency --output-on-failure --no-tests=error
