#!/usr/bin/env bash
# Removes what `cmake --install build/release` installed: every file in the list that
# install wrote (PREFIX/share/kolt-vessa/install-manifest.txt), then the folders that
# leaves empty. The user's presets, sounds, MIDI map and panel settings were never
# installed, so they stay.
#   scripts/uninstall.sh            the per-user install (prefix ~/.local)
#   scripts/uninstall.sh PREFIX     an install made with --prefix PREFIX
# A Debian package is removed with apt or dpkg instead.
set -euo pipefail
prefix=${1:-$HOME/.local}
prefix=$(realpath -m -s "$prefix")
home=$(realpath -m -s "$HOME")
list="$prefix/share/kolt-vessa/install-manifest.txt"
data="$(realpath -m -s "${XDG_CONFIG_HOME:-$HOME/.config}")/KOLT Audio Engineering"

if [ ! -f "$list" ]; then
  echo "uninstall: nothing installed under $prefix (no $list)" >&2
  exit 1
fi

# Only paths an install can write: under the prefix or in the user's plug-in folders,
# never in the user's data, never through "..".
allowed() {
  case "$1" in
    */../* | */./*) return 1 ;;
    "$data"/*) return 1 ;;
    "$prefix"/* | "$home/.vst3"/* | "$home/.lv2"/*) return 0 ;;
  esac
  return 1
}

# Folders that stay even when empty: the shared places other programs install into.
keep() {
  case "$1" in
    "$prefix" | "$prefix/bin" | "$prefix/lib" | "$prefix/lib/vst3" | "$prefix/lib/lv2" | "$prefix/share" \
      | "$prefix/share/applications" | "$prefix/share/icons" | "$prefix/share/icons/hicolor" \
      | "$home" | "$home/.vst3" | "$home/.lv2" | / ) return 0 ;;
  esac
  return 1
}

removed=0 skipped=0
dirs=()
while IFS= read -r path; do
  [ -n "$path" ] || continue
  if ! allowed "$path"; then
    echo "uninstall: left alone (not an install location): $path" >&2
    skipped=$((skipped + 1))
    continue
  fi
  if [ -f "$path" ] || [ -L "$path" ]; then
    rm -f -- "$path"
    removed=$((removed + 1))
  fi
  dirs+=("$(dirname -- "$path")")
done <"$list"

# Deepest first, so a bundle's inner folders go before the bundle.
if [ ${#dirs[@]} -gt 0 ]; then
  while IFS= read -r dir; do
    while ! keep "$dir" && [ -d "$dir" ] && rmdir -- "$dir" 2>/dev/null; do
      dir=$(dirname -- "$dir")
    done
  done < <(printf '%s\n' "${dirs[@]}" | sort -u -r)
fi

echo "uninstall: removed $removed files installed under $prefix"
if [ "$skipped" -gt 0 ]; then
  echo "uninstall: $skipped listed paths were outside the install locations and left alone" >&2
  exit 1
fi
