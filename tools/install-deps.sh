#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Sonavia needs.
# Does nothing when all of them are present.
#   --font-tools  also what tools/fonts needs to regenerate the music fonts
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev libqt6opengl6-dev qt6-qpa-plugins
  libjpeg62-turbo-dev
  librtmidi-dev libasound2-dev
  libfluidsynth-dev fluid-soundfont-gm
  fonts-liberation2 fontconfig
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils python3
)
if [ "${1:-}" = "--font-tools" ]; then
  packages+=(python3-fontforge python3-pil)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
