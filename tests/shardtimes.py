#!/usr/bin/env python3
"""Measures the test programs named in tests/shards.txt and writes their time lines.

usage: tests/shardtimes.py BUILD [PROGRAM...]
Runs each program (default: every program tests/shards.txt names) whole from
the check build BUILD, one after another, with gtest's JSON report, and
measures its processor time (user + system, its child processes included).
A test's time is its share of that by the test framework's own times. A suite
is one line, split into its tests where it alone would make an uneven entry;
the short suites are left to the entry that runs the rest, "*", with their
sum. The "shards" lines and the comments are kept. Run it on a quiet machine:
only the proportions matter for the split, but COST orders the entries."""
import glob
import json
import math
import os
import resource
import subprocess
import sys
import tempfile

SPLIT_SECONDS = 15   # a suite longer than this is listed test by test
REST_SECONDS = 3     # suites shorter than this go together as "*"
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'shards.txt')


def measure(build, program, folder):
    found = glob.glob(os.path.join(build, 'tests', '*', program))
    if not found:
        sys.exit('%s: not built in %s' % (program, build))
    report = os.path.join(folder, program + '.json')
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen',
               SONAVIA_PROGRAM_DIR=os.path.join(build, 'share', 'sonavia'))
    env.setdefault('ASAN_OPTIONS', 'detect_leaks=0:allocator_release_to_os_interval_ms=-1:malloc_context_size=10'
                                   ':clear_shadow_mmap_threshold=1099511627776')
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    run = subprocess.run([found[0], '--gtest_output=json:' + report], cwd=folder, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if run.returncode != 0:
        sys.exit('%s failed: measure a build whose tests pass' % program)
    seconds = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    with open(report) as f:
        return json.load(f), seconds


def lines_of(program, run, seconds):
    suites = []
    for suite in run['testsuites']:
        tests = [(suite['name'] + '.' + t['name'], float(t['time'].rstrip('s'))) for t in suite['testsuite']]
        suites.append((suite['name'], float(suite['time'].rstrip('s')), tests))
    scale = seconds / (sum(s[1] for s in suites) or 1.0)
    out, rest = [], 0.0
    for name, time, tests in suites:
        if time * scale > SPLIT_SECONDS and len(tests) > 1:
            out += [(test, t * scale) for test, t in tests]
        elif time * scale < REST_SECONDS:
            rest += time * scale
        else:
            out.append((name + '.*', time * scale))
    out.sort(key=lambda e: -e[1])
    out.append(('*', rest))
    return ['%s %s %d' % (program, f, max(1, math.ceil(s))) for f, s in out]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    with open(TABLE) as f:
        table = [l.rstrip('\n') for l in f]
    named = []
    for line in table:
        if line.strip() and not line.startswith('#') and line.split()[0] not in named:
            named.append(line.split()[0])
    programs = sys.argv[2:] or named
    kept = [l for l in table if l.startswith('#') or not l.strip() or l.split()[0] not in programs or
            l.split()[1] == 'shards']
    with tempfile.TemporaryDirectory() as folder:
        for program in programs:
            run, seconds = measure(build, program, folder)
            print('%s: %.0f s' % (program, seconds))
            kept += lines_of(program, run, seconds)
    with open(TABLE, 'w') as f:
        f.write('\n'.join(kept) + '\n')


if __name__ == '__main__':
    main()
