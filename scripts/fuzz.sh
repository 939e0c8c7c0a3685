#!/usr/bin/env bash
# Runs each libFuzzer target of build/fuzz (scripts/build.sh fuzz) for a fixed
# number of inputs, starting from its seed corpus in tests/fuzz/corpus. Exits
# non-zero when any input crashes, hangs, leaks or runs out of memory; the input
# is kept as build/fuzz/crash-<target>-*.
#   scripts/fuzz.sh          the CI run
#   scripts/fuzz.sh 10       ten times as many inputs (a longer look by hand)
# KOLT_FUZZ_SEED picks the random seed (fixed by default, so CI runs repeat).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scale=${1:-1}
seed=${KOLT_FUZZ_SEED:-1}
bin="$root/build/fuzz/tests/fuzz"

# target, inputs in the CI run, largest input in bytes, dictionary. The state
# block's limit leaves room for the old fixed-size sequence layouts (155-320 KB
# of base64).
targets=(
  "FuzzStateBlock 1200 262144 xml"
  "FuzzPresetFile 1000 65536 xml"
  "FuzzSoundFile 4000 32768 xml"
  "FuzzFactoryBank 10000 16384 json"
  "FuzzMidiMap 25000 8192 xml"
  "FuzzPanelSettings 25000 4096 xml"
  "FuzzSampleLists 10000 65536 xml"
)

# In memory where there is room: the file readers' inputs are written (and synced)
# once per run.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
# The instrument reads and writes its preset folder and MIDI map under these.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" TMPDIR="$work/tmp"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$TMPDIR"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

passed=0 failed=0
for entry in "${targets[@]}"; do
  read -r name runs max_len dict <<<"$entry"
  runs=$((runs * scale))
  # New inputs go into the first folder; the committed seeds stay as they are.
  mkdir -p "$work/$name"
  start=$(date +%s)
  if "$bin/$name" -runs="$runs" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -seed="$seed" \
       -dict="$root/tests/fuzz/dict/$dict.dict" \
       -print_final_stats=1 -artifact_prefix="$root/build/fuzz/crash-$name-" \
       "$work/$name" "$root/tests/fuzz/corpus/$name" >"$work/$name.log" 2>&1; then
    echo "fuzz: $name: $runs inputs in $(( $(date +%s) - start )) s, $(grep -o 'cov: [0-9]*' "$work/$name.log" | tail -1)"
    passed=$((passed + 1))
  else
    echo "fuzz: $name FAILED after $(( $(date +%s) - start )) s:"
    grep -v '^#\|^INFO\|^MERGE\|^\[libfuzzer\]\|^Done\|^stat::' "$work/$name.log" | tail -80
    failed=$((failed + 1))
  fi
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
