#!/usr/bin/env bash
# The packages phase of a newcomer's first ./scripts/test on a fresh machine of this kind, which
# this machine no longer is: apt is shown the fresh machine's package list (from the workplace's
# record of it, STATUS_LIST below) in place of this machine's, so it plans and downloads exactly
# what scripts/setup would install there, into an empty cache. Unpacking and configuring is then
# timed by installing those same files here again (dpkg -i: the same versions, or Debian's
# newer point release of a few).
# Usage (as root): bench/newcomer/packages.sh [--download-only] [STATUS_LIST]
set -euo pipefail
download_only=0
if [ "${1:-}" = "--download-only" ]; then
  download_only=1
  shift
fi
list=${1:-/work/.library/env/packages/installed-cpp.txt}
setup=$(cd "$(dirname "$0")/../.." && pwd)/scripts/setup
work=$(mktemp -d /tmp/quorvale-packages.XXXXXX)
mkdir -p "$work/archives/partial"

# The fresh machine's dpkg status: this machine's entries of the packages it had.
python3 - "$list" "$work/status" <<'PY'
import sys
fresh = {line.split('\t')[1].split(':')[0] for line in open(sys.argv[1]) if line.startswith('apt\t')}
entries = [e for e in open('/var/lib/dpkg/status').read().split('\n\n')
           if any(l.startswith('Package: ') and l[9:].strip() in fresh for l in e.split('\n'))]
open(sys.argv[2], 'w').write('\n\n'.join(entries) + '\n\n')
PY
mapfile -t packages < <(sed -n '/^PACKAGES=(/,/^)/p' "$setup" | grep -v 'PACKAGES=(\|^)' | tr ' ' '\n' | grep -v '^$')

now() { date +%s.%N; }
t0=$(now)
apt-get update -qq
t1=$(now)
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --download-only --no-install-recommends -o Dir::State::status="$work/status" \
  -o Dir::Cache::archives="$work/archives" "${packages[@]}" > /dev/null
t2=$(now)
count=$(ls "$work"/archives/*.deb | wc -l)
size=$(du -sm "$work/archives" | cut -f1)
if [ "$download_only" = 0 ]; then
  dpkg -i --force-confold "$work"/archives/*.deb > "$work/dpkg.log"
fi
t3=$(now)
python3 - "$t0" "$t1" "$t2" "$t3" "$count" "$size" "$download_only" <<'PY'
import sys
t0, t1, t2, t3 = map(float, sys.argv[1:5])
print(f"apt-get update: {t1 - t0:.1f} s")
print(f"download of {sys.argv[5]} packages, {sys.argv[6]} MB: {t2 - t1:.1f} s")
if sys.argv[7] == '0':
    print(f"unpacking and configuring them: {t3 - t2:.1f} s")
    print(f"packages phase in all: {t3 - t0:.1f} s")
PY
rm -rf "$work"
