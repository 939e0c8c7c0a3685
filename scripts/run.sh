#!/usr/bin/env bash
# Sets up, builds and runs the instrument: the Standalone window when a display
# exists, otherwise an offline render of a short demo to a WAV file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
"$root/scripts/build.sh" release

artefacts="$root/build/release/KoltVessa_artefacts/Release"
if [ -n "${DISPLAY:-}" ] && [ -z "${KOLT_HEADLESS:-}" ]; then
  exec "$artefacts/Standalone/Kolt VESSA"
fi

out="$root/build/demo.wav"
"$root/build/release/tools/kolt-render" --notes "@$root/resources/demo-notes.txt" --bpm 120 --play --out "$out"
echo "demo rendered to $out"
