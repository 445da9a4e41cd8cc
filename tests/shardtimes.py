#!/usr/bin/env python3
"""Writes the time lines of tests/shards.txt from a run of whole test programs.

usage: tests/shardtimes.py FOLDER [PROGRAM...]
FOLDER holds, for each program, PROGRAM.json (the program run with
--gtest_output=json:PROGRAM.json) and PROGRAM.time ("user system wall" of that
run, as /usr/bin/time -f '%U %S %e' writes them). A test's time is its share
of the program's processor time by its own measured time. A suite is one line,
split into its tests where it alone would make an uneven shard; the short
suites are left to the entry that runs the rest, "*", with their sum. The "shards"
lines and the comments of tests/shards.txt are kept; the time lines of the
programs measured are replaced."""
import json
import math
import os
import sys

SPLIT_SECONDS = 15   # a suite longer than this is listed test by test
REST_SECONDS = 3     # suites shorter than this go together as "*", the rest

def lines_of(folder, program):
    with open(os.path.join(folder, program + '.json')) as f:
        run = json.load(f)
    with open(os.path.join(folder, program + '.time')) as f:
        user, system, _ = (float(x) for x in f.read().split()[:3])
    suites = []
    for suite in run['testsuites']:
        tests = [(suite['name'] + '.' + t['name'], float(t['time'].rstrip('s'))) for t in suite['testsuite']]
        suites.append((suite['name'], float(suite['time'].rstrip('s')), tests))
    measured = sum(s[1] for s in suites) or 1.0
    scale = (user + system) / measured
    out = []
    rest = 0.0
    for name, seconds, tests in suites:
        if seconds * scale > SPLIT_SECONDS and len(tests) > 1:
            out += [(test, t * scale) for test, t in tests]
        elif seconds * scale < REST_SECONDS:
            rest += seconds * scale
        else:
            out.append((name + '.*', seconds * scale))
    out.sort(key=lambda e: -e[1])
    out.append(('*', rest))
    return ['%s %s %d' % (program, f, max(1, math.ceil(s))) for f, s in out]

def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    programs = sys.argv[2:] or sorted(f[:-5] for f in os.listdir(folder) if f.endswith('.json'))
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'shards.txt')
    with open(table) as f:
        kept = [l.rstrip('\n') for l in f
                if l.startswith('#') or not l.strip() or l.split()[0] not in programs or l.split()[1] == 'shards']
    for program in programs:
        kept += lines_of(folder, program)
    with open(table, 'w') as f:
        f.write('\n'.join(kept) + '\n')

if __name__ == '__main__':
    main()
