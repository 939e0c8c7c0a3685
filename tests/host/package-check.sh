#!/usr/bin/env bash
# Builds the Debian package of the release build (scripts/package.sh) and checks it: its
# fields, that it holds the system-wide install and nothing else, that it runs no
# maintainer scripts; then installs it with dpkg into a throwaway root (twice, as an
# upgrade), loads the installed VST3 with the host test, and purges it, which must leave
# no file behind.
#   package-check.sh RELEASE_BUILD_DIR HOST_TEST_BINARY
set -euo pipefail
release=$1
host_test=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
app=com.koltaudio.vessa

# shellcheck source=check-common.sh
. "$root/tests/host/check-common.sh"
needs cmake cpack dpkg dpkg-deb dpkg-shlibdeps desktop-file-validate

"$root/scripts/package.sh" --prebuilt >"$work/package.log" 2>&1 || { cat "$work/package.log"; exit 1; }
debs=("$release"/kolt-vessa_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one kolt-vessa_*.deb in $release, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$release/CMakeCache.txt")
[ -n "$version" ] && [ "$(field Version)" = "$version" ] || fail "version '$(field Version)', the project's is '$version'"
[ "$(field Package)" = kolt-vessa ] || fail "package name '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture '$(field Architecture)'"
[ "$(basename "$deb")" = "kolt-vessa_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
# Found by dpkg-shlibdeps from what the binaries link (the C++ runtime, ALSA, the codecs).
for lib in libc6 libstdc++6 libasound2 libfreetype6 libx11-6; do
  field Depends | tr ',' '\n' | grep -q "^ *$lib\b" || fail "Depends lacks $lib: $(field Depends)"
done
[ -n "$(field Description | head -1)" ] || fail "no description"

# Exactly the system-wide install under /usr, less the install list only uninstall.sh reads.
dpkg-deb -c "$deb" >"$work/contents"
awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +\.?/, ""); print }' "$work/contents" | sort >"$work/packaged"
DESTDIR="$work/sys" cmake --install "$release" --prefix /usr >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
(cd "$work/sys" && find . \( -type f -o -type l \) | sed 's/^\.//' | grep -v '^/usr/share/kolt-vessa/' | sort) >"$work/installed"
diff "$work/installed" "$work/packaged" >"$work/contents.diff" || fail "the package's files are not the system-wide install's:
$(cat "$work/contents.diff")"

# No maintainer scripts: installing, upgrading and removing only unpack and delete the
# package's own files, so nothing outside them (the user's data) can be touched.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -vx -e '' -e control -e md5sums || true)
[ -z "$scripts" ] || fail "the package carries maintainer scripts: $scripts"

# Installed and upgraded into a throwaway root (logging nowhere: dpkg's log is the
# machine's even with --root); fakeroot stands in for root when the test is not run as root.
target="$work/root"
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates"
touch "$target/var/lib/dpkg/status"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)
dpkg_root() { PATH="/usr/sbin:/sbin:$PATH" "${as_root[@]}" dpkg --root="$target" --log=/dev/null --force-not-root "$@" >>"$work/dpkg.log" 2>&1; }
dpkg_root --force-depends -i "$deb" && dpkg_root --force-depends -i "$deb" || { cat "$work/dpkg.log"; exit 1; }

entry="$target/usr/share/applications/$app.desktop"
desktop-file-validate "$entry" && grep -Fxq "Exec=/usr/bin/kolt-vessa" "$entry" || fail "the packaged desktop entry: $(cat "$entry")"

# The installed (stripped) VST3 loads, plays and restores its state in a host.
KOLT_VST3_BUNDLE="$target/usr/lib/vst3/Kolt VESSA.vst3" "$host_test" \
  --gtest_filter='Vst3Host.DescribesAnInstrumentWithOneOutputBus:Vst3Host.ProcessesEveryRateAndBlockSizeWithFiniteOutput:Vst3Host.StateRestoresIntoASecondInstance' \
  >"$work/host.log" 2>&1 || fail "the host test on the installed VST3:
$(tail -40 "$work/host.log")"

dpkg_root --purge kolt-vessa || { cat "$work/dpkg.log"; exit 1; }
left=$(cd "$target" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' ! -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "purging the package left: $left"

finish package-check "$(basename "$deb") ($(du -k "$deb" | cut -f1) KB) installs, loads in the host and purges cleanly"
