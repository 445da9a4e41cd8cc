#!/usr/bin/env bash
# Installs what is missing, builds Sonavia and runs every test: the plain
# build, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the fuzzers for a bounded time. The plain test run comes last, so its
# summary line closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${SONAVIA_FUZZ_SECONDS:-20}
# Let ccache share results between clones in different folders.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

bash tools/install-deps.sh

echo "== Build"
cmake -S . -B build -G Ninja -Wno-dev >/dev/null
cmake --build build -j "$jobs"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Debug -DSONAVIA_SANITIZE=ON \
      -DSONAVIA_BENCH=OFF -DSONAVIA_APP=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 300

echo "== Fuzzers (${fuzz_seconds} s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DSONAVIA_FUZZ=ON -DSONAVIA_TESTS=OFF -DSONAVIA_BENCH=OFF -DSONAVIA_APP=OFF >/dev/null
fuzzers=$(cd fuzz && ls fuzz_*.cpp 2>/dev/null | sed 's/\.cpp$//')
cmake --build build-fuzz -j "$jobs" --target $fuzzers
for f in $fuzzers; do
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/$f" ] && cp -r "fuzz/corpus/$f/." "$corpus/"
  echo "-- $f"
  ASAN_OPTIONS=detect_leaks=0 "build-fuzz/fuzz/$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
      -timeout=10 "$corpus" 2>"$corpus.log" || { tail -n 40 "$corpus.log"; echo "fuzzer $f found a fault"; exit 1; }
  grep -E "^Done|#[0-9]+ +DONE" "$corpus.log" | tail -n 1 || true
  rm -rf "$corpus" "$corpus.log"
done

echo "== Tests"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300
