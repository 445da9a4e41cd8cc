#!/usr/bin/env bash
# Installs what is missing, builds Sonavia (the plain optimised build in
# build/) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
bash tools/install-deps.sh
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B build -G Ninja -Wno-dev >/dev/null
cmake --build build -j "$(nproc)" --target sonavia
exec build/bin/sonavia "$@"
