#!/usr/bin/env bash
# Builds the Debian package of the release build: the plug-ins and the Standalone
# installed system-wide under /usr. The .deb is written to build/release/.
#   scripts/package.sh              builds build/release first (scripts/build.sh release)
#   scripts/package.sh --prebuilt   packages build/release as it is (the tests, after the build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/release"

if [ "${1:-}" = "--prebuilt" ]; then
  [ -f "$dir/CPackConfig.cmake" ] || { echo "package: no release build in $dir" >&2; exit 1; }
else
  "$root/scripts/build.sh" release
fi

cd "$dir"
rm -f kolt-vessa_*.deb
cpack -G DEB --config CPackConfig.cmake >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
deb=$(ls "$dir"/kolt-vessa_*.deb)
echo "package: $deb"
