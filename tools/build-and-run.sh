#!/usr/bin/env bash
# Installs what is missing, builds Sonavia and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -Wno-dev >/dev/null
cmake --build build -j "$(nproc)"
exec build/bin/sonavia "$@"
