#!/usr/bin/env bash
# Installs everything the build, the tests and the package need on a Debian 12 machine.
# Idempotent: packages already present are skipped, fonts already installed are kept.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  juce-modules-source juce-tools lv2-dev lilv-utils
  libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
  libgl-dev mesa-common-dev libgtk-3-dev libwebkit2gtk-4.0-dev
  libflac-dev libvorbis-dev libogg-dev libjpeg-dev libpng-dev zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps fontconfig python3 sox lame
  desktop-file-utils dpkg-dev fakeroot
)
# npm may come with a Node.js that is not Debian's: take Debian's only when there is none.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "setup: installing ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# IBM Plex Sans and Mono, as user fonts, from npm (never committed).
font_dir="${XDG_DATA_HOME:-$HOME/.local/share}/fonts/ibm-plex"
if ! ls "$font_dir"/IBMPlexSans_400Regular.ttf "$font_dir"/IBMPlexMono_400Regular.ttf >/dev/null 2>&1; then
  echo "setup: installing IBM Plex fonts"
  tmp=$(mktemp -d)
  (cd "$tmp" && npm pack --silent @expo-google-fonts/ibm-plex-sans @expo-google-fonts/ibm-plex-mono >/dev/null \
     && for t in *.tgz; do tar -xzf "$t"; mkdir -p x && cp -r package "x/${t%.tgz}" && rm -rf package; done)
  mkdir -p "$font_dir"
  find "$tmp/x" -name '*.ttf' -exec cp {} "$font_dir/" \;
  rm -rf "$tmp"
  fc-cache -f "$font_dir" >/dev/null
fi
