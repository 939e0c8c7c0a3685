#!/usr/bin/env bash
# Sets up, builds and runs every test; exits non-zero on any failure.
# The release build provides the shipped bundles (VST3, LV2) and the benchmarks;
# the sanitizer build runs the tests, which also load the release bundles.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
"$root/scripts/build.sh" asan

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cd "$root/build/asan"
run=(ctest --output-on-failure -j "${KOLT_JOBS:-$(nproc)}")
if [ -z "${DISPLAY:-}" ]; then
  # The editor's tests need a display; a virtual one serves on headless machines.
  xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}"
else
  "${run[@]}"
fi
