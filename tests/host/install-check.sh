#!/usr/bin/env bash
# Installs the release build into throwaway folders and checks what lands where: the
# system-wide layout (DESTDIR, --prefix /usr), then a user's own install into a
# throwaway home (whose path has a space, as the menu entry must cope with), installed
# twice as an upgrade would, and taken away again by scripts/uninstall.sh, which must
# leave the user's data and other programs' files exactly as they were.
#   install-check.sh RELEASE_BUILD_DIR LV2_URI
set -euo pipefail
release=$1
uri=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
artefacts="$release/KoltVessa_artefacts/Release"
vst3="Kolt VESSA.vst3"
lv2="Kolt VESSA.lv2"
app=com.koltaudio.vessa

# shellcheck source=check-common.sh
. "$root/tests/host/check-common.sh"
needs cmake desktop-file-validate lv2info

png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }

# Every file (and link) under a folder, as absolute paths with the folder's DESTDIR part cut.
files_under() {
  local dest=$1 dir=$2
  [ -d "$dest$dir" ] || return 0
  find "$dest$dir" \( -type f -o -type l \) -print | while IFS= read -r f; do echo "${f#"$dest"}"; done | sort
}

# check_layout DESTDIR PREFIX VST3_DIR LV2_DIR EXEC_LINE
check_layout() {
  local dest=$1 prefix=$2 vst3_dir=$3 lv2_dir=$4 exec=$5

  # The bundles are the build's, file for file (a moduleinfo.json too, when the build makes one).
  diff -r "$artefacts/VST3/$vst3" "$dest$vst3_dir/$vst3" >/dev/null || fail "$vst3_dir/$vst3 differs from the build's bundle"
  [ -f "$dest$vst3_dir/$vst3/Contents/x86_64-linux/Kolt VESSA.so" ] || fail "no Contents/x86_64-linux/Kolt VESSA.so in $vst3_dir"
  diff -r "$artefacts/LV2/$lv2" "$dest$lv2_dir/$lv2" >/dev/null || fail "$lv2_dir/$lv2 differs from the build's bundle"
  grep -Fq "<$uri>" "$dest$lv2_dir/$lv2/manifest.ttl" || fail "the LV2 manifest does not name $uri"
  LV2_PATH="$dest$lv2_dir" lv2info "$uri" 2>&1 | grep -q "Kolt VESSA" || fail "lv2info finds no $uri in $lv2_dir"

  local program="$dest$prefix/bin/kolt-vessa"
  [ -x "$program" ] && cmp -s "$artefacts/Standalone/Kolt VESSA" "$program" || fail "$prefix/bin/kolt-vessa is not the build's Standalone"

  local entry="$dest$prefix/share/applications/$app.desktop"
  if [ -f "$entry" ]; then
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
    grep -Fxq "$exec" "$entry" || fail "$entry lacks '$exec': $(grep '^Exec' "$entry")"
    grep -Fxq "Icon=$app" "$entry" || fail "$entry names no icon $app"
  else
    fail "no desktop entry at $prefix/share/applications/$app.desktop"
  fi
  for size in 48 256; do
    local icon="$dest$prefix/share/icons/hicolor/${size}x$size/apps/$app.png"
    [ -f "$icon" ] && [ "$(png_size "$icon")" = "${size}x$size" ] || fail "no ${size}x$size PNG icon at $icon"
  done

  # The install's own list (what uninstall.sh removes) names exactly the files it put down.
  local list="$dest$prefix/share/kolt-vessa/install-manifest.txt"
  { files_under "$dest" "$vst3_dir/$vst3"; files_under "$dest" "$lv2_dir/$lv2"; files_under "$dest" "$prefix"; } \
    | sort -u | comm -23 - "$work/preexisting" >"$work/found"
  sort "$list" >"$work/listed" 2>/dev/null || fail "no install list at $prefix/share/kolt-vessa"
  diff "$work/listed" "$work/found" >"$work/list.diff" || fail "the install list and the installed files differ:
$(cat "$work/list.diff")"
}

# Per user by default: the release build's prefix is the user's ~/.local.
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$release/CMakeCache.txt")
[ "$configured" = "$HOME/.local" ] || fail "the release build installs into '$configured', not $HOME/.local"

# System-wide, staged with DESTDIR; nothing may land in the home.
mkdir -p "$work/nohome"
: >"$work/preexisting"
HOME="$work/nohome" DESTDIR="$work/sys" cmake --install "$release" --prefix /usr >"$work/sys.log" 2>&1 || { cat "$work/sys.log"; exit 1; }
check_layout "$work/sys" /usr /usr/lib/vst3 /usr/lib/lv2 "Exec=/usr/bin/kolt-vessa"
[ -z "$(ls -A "$work/nohome")" ] || fail "a system-wide install wrote into the home: $(ls -A "$work/nohome")"
outside=$(find "$work/sys" -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "a system-wide install wrote outside the prefix: $outside"

# Per user, among the user's data and another plug-in's and program's files.
home="$work/home dir"
data="$home/.config/KOLT Audio Engineering/TAVI 4000"
mkdir -p "$data/Presets/Bass" "$data/Samples" "$home/.vst3/Other.vst3/Contents/x86_64-linux" "$home/.lv2/Other.lv2" \
  "$home/.local/bin" "$home/.local/share/applications"
echo "<TAVI4000_PRESET/>" >"$data/Presets/Bass/Night.tavipreset"
echo "<TAVI4000_MIDI_MAP/>" >"$data/midi-map.xml"
echo "zoom 125" >"$data/Panel.settings"
head -c 4096 /dev/urandom >"$data/Samples/kick.wav"
echo other >"$home/.vst3/Other.vst3/Contents/x86_64-linux/Other.so"
echo other >"$home/.lv2/Other.lv2/manifest.ttl"
echo other >"$home/.local/bin/other-tool"
echo other >"$home/.local/share/applications/other.desktop"
snapshot() { (cd "$home" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
snapshot >"$work/before"
find "$home" -type f | sort >"$work/preexisting"

for pass in install upgrade; do
  env -u XDG_CONFIG_HOME HOME="$home" cmake --install "$release" --prefix "$home/.local" >"$work/user-$pass.log" 2>&1 \
    || { cat "$work/user-$pass.log"; exit 1; }
done
check_layout "" "$home/.local" "$home/.vst3" "$home/.lv2" "Exec=\"$home/.local/bin/kolt-vessa\""
(cd "$home" && grep ' \./\.config/' "$work/before" | sha256sum -c --quiet) || fail "installing changed the user's data"

# A list that names the user's data (directly, or through "..") is refused for those
# lines; everything the install put down still goes.
list="$home/.local/share/kolt-vessa/install-manifest.txt"
{
  echo "$data/midi-map.xml"
  echo "$home/.local/../.config/KOLT Audio Engineering/TAVI 4000/Panel.settings"
} >>"$list"
if env -u XDG_CONFIG_HOME HOME="$home" "$root/scripts/uninstall.sh" >"$work/uninstall.log" 2>&1; then
  fail "uninstall.sh accepted a list naming the user's data"
fi
grep -q "2 listed paths were outside" "$work/uninstall.log" || fail "uninstall.sh did not refuse both foreign lines: $(cat "$work/uninstall.log")"

snapshot >"$work/after"
diff "$work/before" "$work/after" >"$work/home.diff" || fail "after uninstalling, the home is not as it was before installing:
$(cat "$work/home.diff")"
left=$(find "$home" -name "*VESSA*" -o -name "kolt-vessa*" -o -name "$app*")
[ -z "$left" ] || fail "uninstall left these behind: $left"
if env -u XDG_CONFIG_HOME HOME="$home" "$root/scripts/uninstall.sh" >/dev/null 2>&1; then
  fail "uninstall.sh claims success with nothing installed"
fi

finish install-check "system-wide and per-user installs and the uninstall as expected"
