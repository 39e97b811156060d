#!/usr/bin/env bash
# Runs every test: the unit and host tests, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer, the state fuzzers for a
# bounded time, the Windows module's checks under Wine, the set-up and install as an ordinary user,
# and a short run of the engine benchmark.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

. "$root/scripts/lib/invoking-user.sh"
run_as_checkout_user --windows "$root/scripts/test.sh" "$@"

bash "$root/scripts/setup.sh"

# Tests that open windows need a display; a virtual one serves everywhere.
with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

passed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs a test command and adds the count of its closing summary (ctest's, or a plain
# "N passed, 0 failed") to the total; set -e stops the run at the first failing command.
count_passed() {
    "$@" 2>&1 | tee "$log"
    local total
    total=$(sed -n -e 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' \
                   -e 's/^\([0-9]*\) passed, 0 failed$/\1/p' "$log" | tail -n 1)
    [ -n "$total" ] || { echo "test.sh: no test summary" >&2; return 1; }
    passed=$((passed + total))
}

run_suite() {
    local build=$1; shift
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$build" -j"$jobs"
    count_passed with_display ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600
}

echo "== Tests"
run_suite "$root/build"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$root/build-asan" -DGATE_SANITIZE=address,undefined -DGATE_BUILD_BENCHMARKS=OFF

echo "== Concurrency tests under ThreadSanitizer"
count_passed with_display bash "$root/scripts/run-tsan.sh"

echo "== State fuzzers"
bash "$root/scripts/run-fuzzer.sh" 60

echo "== Windows module: cross-built, its resources checked, run under Wine"
GATE_JOBS=$jobs bash "$root/scripts/build-windows.sh"
# Wine runs headless; its view tests skip without a display.
count_passed env -u DISPLAY bash "$root/scripts/test-windows.sh"

echo "== Set-up and install as an ordinary user, in a fresh clone"
count_passed bash "$root/scripts/check-user-install.sh"

echo "== Engine benchmark (short run)"
"$root/build/benchmarks/EngineBenchmark" --benchmark_min_time=0.05

echo
echo "Summary: $passed passed, 0 failed"
