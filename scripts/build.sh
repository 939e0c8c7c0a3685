#!/usr/bin/env bash
# Configures and builds one of the project's build directories.
#   scripts/build.sh release   the plug-in formats (VST3, Standalone, LV2), the renderer, the benchmarks
#   scripts/build.sh asan      the tests with AddressSanitizer and UndefinedBehaviorSanitizer
#   scripts/build.sh tsan      the unit tests with ThreadSanitizer (no plug-in formats)
#   scripts/build.sh fuzz      the libFuzzer targets of the state and file readers (clang, ASan, UBSan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
jobs=${KOLT_JOBS:-$(nproc)}
targets=()

case "$kind" in
  release)
    args=(-DCMAKE_BUILD_TYPE=Release -DKOLT_BUILD_TESTS=OFF -DKOLT_BUILD_BENCH=ON -DKOLT_BUILD_TOOLS=ON) ;;
  asan)
    args=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1"
          "-DKOLT_SANITIZERS=address;undefined" -DKOLT_PLUGIN_FORMATS_ONLY_VST3=ON
          -DKOLT_BUILD_TESTS=ON -DKOLT_BUILD_BENCH=OFF -DKOLT_WERROR=ON
          "-DKOLT_RELEASE_BUILD_DIR=$root/build/release") ;;
  tsan)
    args=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1"
          -DKOLT_SANITIZERS=thread -DKOLT_PLUGIN_FORMATS_ONLY_VST3=ON
          -DKOLT_BUILD_TESTS=ON -DKOLT_BUILD_BENCH=OFF -DKOLT_WERROR=ON)
    targets=(--target KoltVessaTests) ;;
  fuzz)
    # libFuzzer needs clang; every object gets coverage and the sanitizers, and only
    # the fuzz targets are built.
    args=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1"
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
          "-DKOLT_SANITIZERS=address;undefined;fuzzer-no-link" -DKOLT_PLUGIN_FORMATS_ONLY_VST3=ON
          -DKOLT_BUILD_TESTS=OFF -DKOLT_BUILD_BENCH=OFF -DKOLT_BUILD_TOOLS=OFF -DKOLT_BUILD_FUZZ=ON)
    targets=(--target KoltVessaFuzz) ;;
  *) echo "usage: $0 release|asan|tsan|fuzz" >&2; exit 2 ;;
esac

# Let clones in other folders share compiled objects.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

dir="$root/build/$kind"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
else
  cmake "$dir" "${args[@]}" >/dev/null
fi
cmake --build "$dir" -j "$jobs" "${targets[@]}"
