#!/usr/bin/env bash
# Compiler and linker launcher: runs one build step and appends its processor
# time (user + system of the step and its children, in ms) and its output to
# a log in the build folder, which tools/slowest-compiles.sh reads.
#   steptime.sh LOG KIND COMMAND...
log=$1 kind=$2
shift 2
# The compiler's memory on huge pages where the system hands them out on
# request (transparent huge pages in madvise mode), grown in large steps: a
# test batch compiled in a fifth to a third less processor time (fewer page
# faults and less system time). The objects stay the same.
export GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}
exec 5>&1 6>&2
TIMEFORMAT='%3U %3S'
cpu=$( { time "$@" 1>&5 2>&6 5>&- 6>&-; } 2>&1 )
status=$?
[ $status -eq 0 ] || exit $status
output=
previous=
for arg in "$@"; do
  [ "$previous" = -o ] && output=$arg
  previous=$arg
done
read -r user system <<<"$cpu"
echo "$(( 10#${user/./} + 10#${system/./} )) $kind $output" >>"$log"
