#!/usr/bin/env bash
# Builds the Debian package from the build folder given, unpacks it into a temporary root and
# starts the unpacked program as a new user of the machine would: it must make the user's own
# program folder from the shipped files, open the database there and show the main window.
# lintian must find no error in the package.
set -euo pipefail
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/quorvale_*_amd64.deb)
echo "package: $(basename "$deb")"
dpkg-deb -I "$deb" | grep -E '^ (Depends|Section|Version):'
dpkg-deb -x "$deb" "$work/root"
root="$work/root"
for f in usr/bin/quorvale usr/lib/quorvale/quorvale usr/lib/quorvale/main.sqlite usr/lib/quorvale/Nimbrel.ini \
         usr/lib/quorvale/nimbrel.pdf usr/lib/quorvale/medical.dic usr/lib/quorvale/medical.aff \
         usr/share/applications/quorvale.desktop \
         usr/share/icons/hicolor/scalable/apps/quorvale.svg usr/share/doc/quorvale/copyright \
         usr/share/doc/quorvale/nimbrel.pdf usr/share/doc/quorvale/changelog.gz; do
  [ -e "$root/$f" ] || { echo "missing in the package: /$f" >&2; exit 1; }
done
# Read whole first: grep -q closing the pipe early would fail the pipeline under pipefail.
info=$(dpkg-deb -I "$deb")
grep -q 'Depends:.*libqt6widgets6' <<<"$info" || { echo "no Qt dependency found by dpkg-shlibdeps" >&2; exit 1; }
grep -q '^Name\[ru\]=Тарволен$' "$root/usr/share/applications/quorvale.desktop"
grep -q 'ICD-10' "$root/usr/share/doc/quorvale/copyright"
shipped_sum=$(md5sum <"$root/usr/lib/quorvale/main.sqlite")

home="$work/home"
mkdir -p "$home"
# A runtime folder of its own: the single-instance lock of a program another test runs at the
# same time must not refuse this start.
runtime="$work/run"
mkdir -m 700 "$runtime"
status=0
(umask 000
 env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
    QUORVALE_MESSAGE_LOG="$work/messages.log" timeout 120 \
    "$root/usr/bin/quorvale" --screenshot "$work/main-window.png") || status=$?
[ "$status" -eq 0 ] || { echo "the unpacked program ended with status $status" >&2; exit 1; }
if [ -s "$work/messages.log" ]; then
  echo "the program said:" >&2
  cat "$work/messages.log" >&2
  exit 1
fi
own="$home/.local/share/quorvale"
for f in main.sqlite Nimbrel.ini nimbrel.pdf docs reports backup; do
  [ -e "$own/$f" ] || { echo "missing in the per-user folder: $f" >&2; exit 1; }
done
[ ! -e "$own/quorvale" ] || { echo "the program itself was copied" >&2; exit 1; }
# The shipped files are for everyone; what the first start made is the user's alone, whatever
# the umask (this start ran under the test's own).
shared=$(find "$root/usr/lib/quorvale" -type f ! -perm -0444)
[ -z "$shared" ] || { echo "shipped files not readable by every user: $shared" >&2; exit 1; }
open_to_others=$(find "$home/.local/share" "$own" \( -type f -perm /0077 \) -o \( -type d -perm /0077 \))
[ -z "$open_to_others" ] || { echo "readable by other accounts: $open_to_others" >&2; exit 1; }
[ -s "$work/main-window.png" ] || { echo "no main window was shown" >&2; exit 1; }
[ "$(sqlite3 "$own/main.sqlite" "select count(*) from sqlite_master where name in ('fdata_fts', 'fmain_fts')")" = 2 ]
[ "$(sqlite3 "$own/main.sqlite" "select count(*) from sqlite_master where name = 'spellword'")" = 1 ]
# The whole ICD-10 of the registry, not a handful of codes.
codes=$(sqlite3 "$own/main.sqlite" "select count(*) from cl3")
[ "$codes" -gt 14000 ] || { echo "the package carries $codes ICD-10 codes" >&2; exit 1; }
[ "$(md5sum <"$root/usr/lib/quorvale/main.sqlite")" = "$shipped_sum" ] || { echo "the shipped database changed" >&2; exit 1; }

# A second start uses the same folder and keeps what is there.
echo "; kept" >>"$own/Nimbrel.ini"
env -u XDG_DATA_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen QUORVALE_MESSAGE_LOG="$work/messages.log" timeout 120 \
    "$root/usr/bin/quorvale" --screenshot "$work/again.png"
grep -q '^; kept$' "$own/Nimbrel.ini"

lintian --fail-on error --suppress-tags-from-file /dev/null "$deb"
echo "package installs and starts"
