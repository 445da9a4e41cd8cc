#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Sonavia use.
# When all of them are present it only asks dpkg and calls no package manager.
#   --font-tools  also what tools/fonts needs to regenerate the music fonts
set -euo pipefail

packages=(
  cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins
  # Qt's Wayland platform plugin: GNOME and KDE sessions show the program
  # natively, without XWayland.
  qt6-wayland
  librtmidi-dev libasound2-dev libfluidsynth-dev fluid-soundfont-gm libjpeg-dev
  # The print dialog counts a queue's jobs through libcups; its test starts a
  # print server of its own in a temporary folder.
  libcups2-dev cups-daemon
  fonts-liberation2 fontconfig
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils python3 xvfb
  # File-type association: xdg-mime registers the program, desktop-file-validate
  # checks the desktop entry it writes.
  xdg-utils desktop-file-utils shared-mime-info
)
# The compiler, its runtime (sanitizers, libFuzzer) and lld: with a clang in place,
# the runtime of its version; otherwise the distribution's clang and runtime.
if command -v clang >/dev/null 2>&1; then
  clang_major=$(clang -dumpversion | cut -d. -f1)
  packages+=("libclang-rt-${clang_major}-dev" lld)
else
  packages+=(clang libclang-rt-dev lld)
fi
for arg in "$@"; do
  case "$arg" in
    --font-tools) packages+=(python3-fontforge python3-pil) ;;
    *) echo "usage: $0 [--font-tools]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# sudo resets the environment: env carries DEBIAN_FRONTEND through it.
if [ "$(id -u)" -eq 0 ]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
  if [ ! -t 0 ] && ! sudo -n true 2>/dev/null; then
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Installing them needs root, and sudo cannot ask for a password without a terminal." >&2
    echo "Run 'sudo $0' from a terminal, or install them as root." >&2
    exit 1
  fi
else
  echo "These packages are missing: ${missing[*]}" >&2
  echo "Installing them needs root and sudo is not installed: run $0 as root." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
