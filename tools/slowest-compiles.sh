#!/usr/bin/env bash
# The slowest steps of the last build of a build folder and what its compiling
# cost per line of the project's C++:
#   tools/slowest-compiles.sh [build folder [count]]   (default build-check, 15)
# The times are processor times (user + system) that cmake/steptime.sh
# recorded for each compile and link step, the last build of each output:
# other work on the machine inflates them far less than wall times. A
# build folder configured before steptime.sh lists the ninja log's wall times.
set -euo pipefail
dir=${1:-build-check}
count=${2:-15}
log=$dir/.ninja_log
[ -f "$log" ] || { echo "no ninja log in $dir" >&2; exit 1; }
# Only the outputs the build still has count: the logs keep those of earlier
# configurations (other batch sizes) too.
current=$(mktemp)
trap 'rm -f "$current"' EXIT
ninja -C "$dir" -t targets all 2>/dev/null | sed 's/: [a-z_A-Z]*$//' >"$current" || true

source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)
[ -n "$source_dir" ] || source_dir=$(cd "$(dirname "$0")/.." && pwd)
folders=(src tests bench tools app)
[ -d "$dir/fuzz" ] && folders+=(fuzz)
lines=$(cd "$source_dir" && find "${folders[@]}" -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs cat | wc -l)
times=$dir/.steptimes
if [ ! -f "$times" ]; then
  echo "no step times in $dir (configured before cmake/steptime.sh?): wall times of the ninja log"
  # Lines: start end mtime output hash (ms). A rebuilt output appears again
  # further down; the last entry of each output wins. A step with several
  # outputs (moc's) is listed once, under its shortest output name.
  awk -v count="$count" '
    FNR == NR { keep[$0] = 1; n_keep++; next }
    /^#/ { next }
    n_keep && !($4 in keep) { next }
    { dur[$4] = $2 - $1; step[$4] = $1 " " $5 }
    END {
      for (o in dur)
        if (!(step[o] in name) || length(o) < length(name[step[o]]))
          name[step[o]] = o
      for (k in name)
        printf "%8.1f s  %s\n", dur[name[k]] / 1000, name[k] | "sort -rn | head -n " count
    }' "$current" "$log"
  echo "$lines lines of C++"
  exit 0
fi
# Lines: cpu-ms kind output.
awk -v lines="$lines" -v count="$count" '
  FNR == NR { keep[$0] = 1; n_keep++; next }
  n_keep && !($3 in keep) { next }
  { cpu[$2 " " $3] = $1 }
  END {
    for (k in cpu) printf "%8.1f s  %s\n", cpu[k] / 1000, substr(k, index(k, " ") + 1) | "sort -rn | head -n " count
    close("sort -rn | head -n " count)
    for (k in cpu) { split(k, p, " "); sum[p[1]] += cpu[k]; n[p[1]]++ }
    printf "%8.1f s  compile processor time, %d steps\n", sum["compile"] / 1000, n["compile"]
    printf "%8.1f s  link processor time, %d steps\n", sum["link"] / 1000, n["link"]
    printf "%8d    lines of C++ (.cpp and .h)\n", lines
    printf "%8d ms compile processor time per 1,000 lines\n", sum["compile"] / lines * 1000
  }' "$current" "$times"
