#!/usr/bin/env bash
# Compiler and linker launcher: runs one build step and appends its processor
# time (user + system of the step and its children, in ms) and its output to
# a log in the build folder, which tools/slowest-compiles.sh reads.
#   steptime.sh LOG KIND COMMAND...
log=$1 kind=$2
shift 2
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
