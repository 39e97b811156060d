#!/usr/bin/env bash
# Runs every test: the unit and host tests, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer, the state fuzzer for a
# bounded time, and a short run of the engine benchmark.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/setup.sh"

# Tests that open windows need a display; a virtual one serves everywhere.
with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

run_suite() {
    local build=$1; shift
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$build" -j"$jobs"
    with_display ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600
}

echo "== Tests"
run_suite "$root/build"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$root/build-asan" -DGATE_SANITIZE=address,undefined -DGATE_BUILD_BENCHMARKS=OFF

echo "== Concurrency tests under ThreadSanitizer"
with_display bash "$root/scripts/run-tsan.sh"

echo "== State fuzzer"
bash "$root/scripts/run-fuzzer.sh" 60

echo "== Engine benchmark (short run)"
"$root/build/benchmarks/EngineBenchmark" --benchmark_min_time=0.05
