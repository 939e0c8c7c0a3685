#!/usr/bin/env bash
# Renders a fixed set of sounds and records a checksum of each, so that a change meant
# to leave the output alone can be proved to do so, bit for bit:
#
#   tools/render-compare.sh capture DIR   before the change: DIR/sums.txt
#   tools/render-compare.sh check DIR     after it: renders again, lists every render that differs
#
# The set: every factory preset's audition at Draft, Great and Divine (as a real-time
# host would play it), and a table of effect settings (chorus modes, EQ with drive,
# the four rooms, vintage, both delay modes, the three routings) over a pad and a
# pattern preset. Options:
#   --renderer PATH   kolt-render to use (default: build/release/tools/kolt-render)
#   --stride N        only every Nth factory preset (default 1: all 238)
#   --keep            keep the WAV files in DIR/wav (about 3 MB each) to measure a difference
#   --jobs N          renders at once (default: the number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

mode=${1:-}
dir=${2:-}
[ "$mode" = capture ] || [ "$mode" = check ] || { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
[ -n "$dir" ] || { echo "render-compare: DIR is required" >&2; exit 2; }
shift 2

renderer="$root/build/release/tools/kolt-render"
stride=1
keep=0
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --renderer) renderer=$2; shift 2 ;;
    --stride) stride=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "render-compare: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$renderer" ] || { echo "render-compare: no renderer at $renderer (scripts/build.sh release)" >&2; exit 2; }

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line per render: a name, then the renderer's arguments.
cases="$work/cases.txt"
"$renderer" --list > "$work/presets.txt"
count=$(wc -l < "$work/presets.txt")
for ((p = 1; p <= count; p += stride)); do
  for acc in 0 1 2; do
    printf 'preset%03d-acc%d --preset %d --audition --set accuracy=%d\n' "$p" "$acc" "$p" "$acc" >> "$cases"
  done
done

effects=(
  "chorus1 --set chorusMode=1"
  "chorus2 --set chorusMode=2"
  "chorus3 --set chorusMode=3"
  "eq --set eqOn=1 --set eqHpf=80 --set eqLowGain=6 --set eqMidGain=-4 --set eqHighGain=5 --set eqDrive=8"
  "space0 --set spaceOn=1 --set spacePreset=0"
  "space1 --set spaceOn=1 --set spacePreset=1 --set spaceSize=20 --set spaceDetune=1"
  "space2 --set spaceOn=1 --set spacePreset=2 --set spaceDecay=90"
  "space3 --set spaceOn=1 --set spacePreset=3 --set spaceVintage=1"
  "delay1 --set delayMode=1 --set delaySync=0 --set delayTime1=180"
  "delay2 --set delayMode=2 --set delayPingPong=1 --set delayFeedback1=80"
  "route1 --set spaceOn=1 --set delayMode=2 --set fxRouting=1 --set fxWet=60"
  "route2 --set spaceOn=1 --set delayMode=1 --set fxRouting=2 --set fxWet=60"
  "full --set chorusMode=3 --set eqOn=1 --set eqDrive=6 --set spaceOn=1 --set delayMode=2 --set fxRouting=2"
)
# A pad played as notes and a preset with a pattern.
pattern_preset=$(awk -F'\t' '$2 ~ /Kit|Drum|Groove|House|Techno/ { print $1; exit }' "$work/presets.txt")
for host in 1 "${pattern_preset:-200}"; do
  for e in "${effects[@]}"; do
    name=${e%% *}
    for acc in 1 2; do
      printf 'fx-%s-p%s-acc%d --preset %s --audition --set accuracy=%d %s\n' "$name" "$host" "$acc" "$host" "$acc" "${e#* }" >> "$cases"
    done
  done
done

mkdir -p "$work/wav"
render_one() {
  local name=$1; shift
  local out="$work/wav/$name.wav"
  if ! "$renderer" "$@" --out "$out" > /dev/null 2> "$work/wav/$name.err"; then
    echo "$name FAILED"
    return
  fi
  echo "$name $(sha256sum < "$out" | cut -c1-64)"
  if [ "$keep" = 1 ]; then mkdir -p "$dir/wav" && mv "$out" "$dir/wav/"; else rm -f "$out"; fi
}
export -f render_one
export renderer work keep dir

total=$(wc -l < "$cases")
echo "render-compare: $total renders with $jobs at once" >&2
sums="$work/sums.txt"
tr '\n' '\0' < "$cases" | xargs -0 -P "$jobs" -I{} bash -c 'render_one {}' | sort > "$sums"

if grep -q ' FAILED$' "$sums"; then
  echo "render-compare: renders failed:" >&2
  grep ' FAILED$' "$sums" >&2
  exit 1
fi

if [ "$mode" = capture ]; then
  cp "$sums" "$dir/sums.txt"
  echo "render-compare: $total checksums in $dir/sums.txt"
  exit 0
fi

[ -f "$dir/sums.txt" ] || { echo "render-compare: no $dir/sums.txt (capture first)" >&2; exit 2; }
# Only the renders made this time are compared (a --stride run checks a subset).
awk 'NR == FNR { made[$1] = 1; next } $1 in made' "$sums" "$dir/sums.txt" | sort > "$work/before.txt"
if [ "$(wc -l < "$work/before.txt")" -ne "$total" ]; then
  echo "render-compare: $dir/sums.txt lacks some of these renders (captured with other options?)" >&2
  exit 2
fi
if diff "$work/before.txt" "$sums" > "$work/diff.txt"; then
  echo "render-compare: all $total renders identical to the bit"
  exit 0
fi
differs=$(grep -c '^>' "$work/diff.txt" || true)
echo "render-compare: $differs of $total renders differ:"
grep '^>' "$work/diff.txt" | cut -d' ' -f2 | head -50
exit 1
