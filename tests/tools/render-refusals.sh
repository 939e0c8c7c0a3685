#!/usr/bin/env bash
# kolt-render refuses inputs that would hang or exhaust it, with a message instead
# of a crash: a bank nested deeper than any real one, a FIFO or a device as the
# state, and a length no machine can hold.
#   render-refusals.sh KOLT_RENDER SCRATCH_DIR
set -uo pipefail
render=$1
dir=$2
mkdir -p "$dir"
fifo="$dir/state.fifo"
deep="$dir/deep.json"
rm -f "$fifo"
mkfifo "$fifo"
{ printf '{"presets":'; head -c 200000 /dev/zero | tr '\0' '['; } >"$deep"

failed=0
expect() { # expected text in the output, then the command
  local want=$1
  shift
  local out status
  out=$(timeout 20 "$@" 2>&1)
  status=$?
  if [ "$status" -eq 0 ] || [ "$status" -ge 124 ] || ! grep -qF -- "$want" <<<"$out"; then
    echo "FAILED (exit $status): $* -> $out"
    failed=1
  fi
}

expect "could not read" "$render" --bank "$deep" --list
expect "could not read" "$render" --state "$fifo" --out "$dir/x.wav"
expect "could not read" "$render" --state /dev/zero --out "$dir/x.wav"
expect "--seconds must be" "$render" --seconds 1e9 --out "$dir/x.wav"
rm -f "$fifo" "$deep"
[ "$failed" -eq 0 ] && echo "render refusals: all refused"
exit "$failed"
