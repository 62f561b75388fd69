#!/usr/bin/env bash
# A newcomer's first ./scripts/test, timed phase by phase: a fresh clone of this repository, no
# compiler cache, packages (already there on this machine: the apt time is that of the check),
# configure and build (from ninja's log: compiling, precompiled headers, moc, linking, building
# the program folder's files) and every test (ctest's time per test program).
# Usage: bench/newcomer/first-test.sh [FOLDER]   (a new folder under /tmp by default)
set -euo pipefail
source_repo=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-$(mktemp -d /tmp/quorvale-first-test.XXXXXX)}
mkdir -p "$work"
git clone -q "$source_repo" "$work/clone"
cd "$work/clone"
export CCACHE_DISABLE=1

now() { date +%s.%N; }
t0=$(now)
./scripts/setup
t1=$(now)
./scripts/build > "$work/build.log"
t2=$(now)
(cd build && QT_QPA_PLATFORM=offscreen ctest --timeout 300 -j "$(nproc)" > "$work/ctest.log") || true
t3=$(now)

python3 - "$t0" "$t1" "$t2" "$t3" build/.ninja_log "$work/ctest.log" <<'PY'
import re, sys
t0, t1, t2, t3 = map(float, sys.argv[1:5])
kinds = {}
steps = set()
for line in open(sys.argv[5]).read().splitlines()[1:]:
    start, end, _, out, command = line.split('\t')
    # A step with several outputs has a line for each; count it once.
    if (start, end, command) in steps:
        continue
    steps.add((start, end, command))
    if out.endswith('.gch'):
        kind = 'precompiled headers'
    elif out.endswith('mocs_compilation.cpp.o'):
        kind = 'compiling moc output'
    elif out.endswith('.o'):
        kind = 'compiling'
    elif '_autogen' in out or out.endswith('.cpp'):
        kind = 'moc and rcc'
    elif out.endswith('.a'):
        kind = 'archiving libraries'
    elif '.' not in out.rsplit('/', 1)[-1]:
        kind = 'linking programs'
    else:
        kind = 'program folder files (database, templates, vocabulary, help)'
    n, ms = kinds.get(kind, (0, 0))
    kinds[kind] = (n + 1, ms + int(end) - int(start))
print(f"packages (scripts/setup)      {t1 - t0:7.1f} s")
print(f"configure and build           {t2 - t1:7.1f} s wall")
for kind, (n, ms) in sorted(kinds.items(), key=lambda kv: -kv[1][1]):
    print(f"    {kind:58s} {n:4d} steps {ms / 1000:7.1f} s of work")
print(f"tests (ctest -j)              {t3 - t2:7.1f} s wall")
log = open(sys.argv[6]).read()
summary = re.search(r'Label Time Summary:\n(.*?)\n\n', log, re.S)
if summary:
    for line in summary.group(1).splitlines():
        print('    ' + line.strip())
tail = re.search(r'(\d+% tests passed.*)', log)
print('    ' + (tail.group(1) if tail else 'ctest gave no summary'))
print(f"total                         {t3 - t0:7.1f} s ({(t3 - t0) / 60:.1f} min)")
PY
