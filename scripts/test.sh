#!/usr/bin/env bash
# Sets up, builds and runs every test; exits non-zero on any failure.
# The release build provides the shipped bundles (VST3, LV2) and the benchmarks;
# the sanitizer build runs the tests, which also load the release bundles.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
# The factory bank's listening check: every preset rendered and measured.
"$root/build/release/tools/kolt-bank-check" --table "$root/build/release/bank-table.tsv"
"$root/scripts/build.sh" asan
"$root/scripts/build.sh" tsan
"$root/scripts/build.sh" fuzz

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# The editor's tests need a display; a virtual one serves on headless machines.
with_display() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  else
    "$@"
  fi
}

# The readers of saved data, fed fuzzed input for a fixed number of runs.
"$root/scripts/fuzz.sh"

# The threads' meeting points (locks, atomics, the audio callback against the
# message thread's commands) under ThreadSanitizer: any race fails the run.
with_display "$root/build/tsan/tests/KoltVessaTests" --gtest_filter='RealTimeSafety.*:Patterns.*:Kit.*:PanelLink.*:PanelLife.*'

cd "$root/build/asan"
with_display ctest --output-on-failure -j "${KOLT_JOBS:-$(nproc)}"
