#!/usr/bin/env bash
# Installs what is missing, builds Sonavia once (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzzers' libraries instrumented) and runs
# in that build every test program and the fuzzers within one time budget.
#   --plain   also build the plain optimised build (build/, the program and
#             the benchmarks), as tools/build-and-run.sh does
# Environment: SONAVIA_FUZZ_SECONDS  the fuzzers' time on each core (default 30)
#              SONAVIA_JOBS          parallel jobs (default: the cores usable)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${SONAVIA_JOBS:-$(nproc)}
fuzz_seconds=${SONAVIA_FUZZ_SECONDS:-30}
plain=0
for arg in "$@"; do
  case "$arg" in
    --plain) plain=1 ;;
    *) echo "usage: $0 [--plain]" >&2; exit 2 ;;
  esac
done
# Let ccache share results between clones in different folders.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# Leak checks are off: Qt keeps process-wide allocations to the end. Freed
# memory is not handed back to the system while a test runs: the madvise
# calls cost the session-heavy tests a few percent of their time. A report
# names the 10 innermost frames where a block was allocated and freed (30 by
# default): taking and storing the stack of every allocation took 5 to 10 %
# of the tests' processor time (two side-by-side runs of all of them); the
# checks are the same. The sanitizer's record of which bytes are usable is
# cleared by writing zeros, not by mapping it afresh above 64 KB (its default):
# a block of more than half a megabyte (a window picture, a page of a PDF)
# then leaves that record's pages in place for the next such block instead
# of taking them from the system again, page by page (4.4 % fewer page faults
# in a whole test run, same checks).
export ASAN_OPTIONS=detect_leaks=0:allocator_release_to_os_interval_ms=-1:malloc_context_size=10\
:clear_shadow_mmap_threshold=1099511627776 UBSAN_OPTIONS=print_stacktrace=1

# Processor time (user + system, ms) of the finished child processes of this
# script so far, into cpu_ms: other work on the machine inflates the phases'
# processor time far less than their wall time. (times runs
# in this shell: a subshell would count its own children only.)
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
children_cpu() {
  times >"$times_file"
  cpu_ms=$(sed -n 2p "$times_file" | awk '{
    ms = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); ms += (p[1] * 60 + p[2]) * 1000 }
    printf "%d", ms }')
}
phase_start=$SECONDS
children_cpu
phase_cpu=$cpu_ms
phase() {
  local now=$SECONDS
  children_cpu
  [ -n "${phase_name:-}" ] && echo "-- $phase_name: $((now - phase_start)) s ($(((cpu_ms - phase_cpu) / 1000)) s processor time)"
  phase_name=$1
  phase_start=$now
  phase_cpu=$cpu_ms
  [ -n "$phase_name" ] && echo "== $phase_name"
  return 0
}

phase "Packages"
bash tools/install-deps.sh

phase "Build (sanitizers, fuzzing instrumentation)"
CC=clang CXX=clang++ cmake -S . -B build-check -G Ninja -Wno-dev -DSONAVIA_CHECK=ON -DSONAVIA_TEST_JOBS="$jobs" >/dev/null
if ! cmake --build build-check -j "$jobs" 2>&1 | tee build-check/build.log; then
  # The sources of a folder compile together in batches (cmake/Sonavia.cmake).
  batches=$(grep -E "^FAILED: .*/Unity/unity_[0-9]+_cxx\.cxx\.o" build-check/build.log | sed 's/^FAILED: //' || true)
  if [ -n "$batches" ] && grep -qE "error: .*(redefinition|ambiguous|conflicting|differ only)" build-check/build.log; then
    echo
    echo "A unity batch failed: $(echo $batches)"
    echo "The sources of one folder compile together, so a name local to one file (anonymous namespace,"
    echo "static) must differ from the other files' names. Give the clashing name above a name of its own,"
    echo "or put the file's helpers in a namespace named after the file."
  fi
  exit 1
fi

phase "Tests"
# One test program more than cores: the tests also wait for timers, child
# processes and their windows, and the extra one keeps every core busy.
ctest --test-dir build-check -j "$((jobs + 1))" --output-on-failure
grep -h '^SKIPPED ' build-check/Testing/Temporary/LastTest.log | sort || true

# The fuzzers share one budget of processor time, $fuzz_seconds on each of
# $jobs cores, each fuzzer the same share. The shares are laid end to end over
# the cores' lanes, each core running its lane's runs one after another; a
# share that does not fit at the end of a lane goes on at the start of the
# next in a second run (another seed), which ends before the first starts as
# no share is longer than a lane. So no core waits while another runs a last
# fuzzer.
phase "Fuzzers (${fuzz_seconds} s in all)"
fuzzers=$(cd fuzz && ls fuzz_*.cpp 2>/dev/null | sed 's/\.cpp$//' || true)
count=$(echo "$fuzzers" | grep -c . || true)
if [ "$count" -gt 0 ]; then
  share=$(( fuzz_seconds * jobs / count ))
  # At most half the budget each, as when they ran in rounds: many cores end the phase sooner.
  [ "$share" -le $((fuzz_seconds / 2)) ] || share=$((fuzz_seconds / 2))
  [ "$share" -ge 1 ] || share=1
  lane=$(( (share * count + jobs - 1) / jobs ))
  [ "$lane" -ge "$share" ] || lane=$share
  # Runs as "lane fuzzer run seconds", one a line.
  plan=()
  lane_no=0 used=0
  for f in $fuzzers; do
    left=$share run=1
    while [ "$left" -gt 0 ]; do
      if [ "$used" -ge "$lane" ]; then lane_no=$((lane_no + 1)) used=0; fi
      part=$(( lane - used < left ? lane - used : left ))
      plan+=("$lane_no $f $run $part")
      used=$((used + part)) left=$((left - part)) run=$((run + 1))
    done
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work" "$times_file"' EXIT
  # run_fuzzer fuzzer run seconds: one run in a folder of its own, which
  # keeps what it found and a report printed once all runs are done. libFuzzer
  # stops once more than -max_total_time whole seconds have passed, a second
  # after that time.
  run_fuzzer() {
    local f=$1 run=$2 seconds=$3
    local dir=$work/$f.$run
    local limit=$(( seconds > 1 ? seconds - 1 : 1 ))
    mkdir -p "$dir/corpus"
    [ -d "fuzz/corpus/$f" ] && cp -r "fuzz/corpus/$f/." "$dir/corpus/"
    if "build-check/fuzz/$f" -max_total_time="$limit" -seed="$(( ${SONAVIA_FUZZ_SEED:-1} + run - 1 ))" \
        -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log" 2>&1; then
      echo "$f: $(grep -E '^Done' "$dir/log" | tail -n 1)" >"$dir/report"
    else
      { tail -n 40 "$dir/log"
        echo "fuzzer $f found a fault (input: $(ls "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* 2>/dev/null | head -n 1))"
      } >"$dir/report"
      touch "$dir/failed"
    fi
  }
  pids=()
  for l in $(seq 0 "$lane_no"); do
    (
      for entry in "${plan[@]}"; do
        set -- $entry
        if [ "$1" = "$l" ]; then run_fuzzer "$2" "$3" "$4"; fi
      done
    ) & pids+=($!)
  done
  wait "${pids[@]}"
  failed=()
  for entry in "${plan[@]}"; do
    set -- $entry
    cat "$work/$2.$3/report"
    if [ -e "$work/$2.$3/failed" ]; then
      # Keep the inputs that failed where they can be found.
      mkdir -p build-check/fuzz-findings
      cp "$work/$2.$3"/crash-* "$work/$2.$3"/leak-* "$work/$2.$3"/timeout-* "$work/$2.$3"/oom-* \
         build-check/fuzz-findings/ 2>/dev/null || true
      [[ " ${failed[*]} " == *" $2 "* ]] || failed+=("$2")
    fi
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzers with faults: ${failed[*]} (inputs in build-check/fuzz-findings)"
    exit 1
  fi
fi

if [ "$plain" = 1 ]; then
  phase "Plain optimised build"
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B build -G Ninja -Wno-dev >/dev/null
  cmake --build build -j "$jobs"
fi

phase "Slowest compile steps (tools/slowest-compiles.sh)"
tools/slowest-compiles.sh build-check 10
phase ""
echo "All tests passed."
