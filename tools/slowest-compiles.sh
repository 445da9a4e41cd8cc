#!/usr/bin/env bash
# The slowest steps of the last build of a build folder, from its ninja log:
#   tools/slowest-compiles.sh [build folder [count]]   (default build-check, 15)
# Times are wall times of each step; with parallel jobs they overlap.
set -euo pipefail
dir=${1:-build-check}
count=${2:-15}
log=$dir/.ninja_log
[ -f "$log" ] || { echo "no ninja log in $dir" >&2; exit 1; }
# Lines: start end mtime output hash (ms). A rebuilt output appears again
# further down; the last entry of each output wins.
awk -v count="$count" '
  /^#/ { next }
  { dur[$4] = $2 - $1 }
  END {
    for (o in dur) { total += dur[o]; n++ }
    for (o in dur) printf "%8.1f s  %s\n", dur[o] / 1000, o | "sort -rn | head -n " count
    close("sort -rn | head -n " count)
    printf "%8.1f s  in all, %d steps\n", total / 1000, n
  }' "$log"
