#!/usr/bin/env bash
# Kills --attach with SIGKILL at random moments while it loads and saves a
# large map, and checks after each kill that the map is, byte for byte,
# either the map from before or the map the finished run makes.
#
#   scripts/kill_attach.sh [ROUNDS] [MB] [plain|hardlink]
#                                   (50 rounds, a 100 MB map, plain)
#
# A map with a second hard link is overwritten in place, so a killed run can
# leave it half written; its journal lets the next run that opens the map
# (here a --check) put the old map back. Such rounds count as "put back";
# after them no journal may be left.
#
# Run it after a build (scripts/run.sh or scripts/test.sh); it works in a
# scratch folder under TMPDIR and prints how the rounds ended.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-50}
mb=${2:-100}
kind=${3:-plain}
case "$kind" in plain | hardlink) ;; *) echo "kind is plain or hardlink, not $kind" >&2; exit 2 ;; esac
prog=$PWD/build/velku-mapper
[ -x "$prog" ] || { echo "no $prog: build first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/velku-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# Journals go into the preferences folder, a fresh one here.
export XDG_DATA_HOME=$work/data
journals=$XDG_DATA_HOME/oskavel/velku-mapper/journal

printf '# Kill test\n- holder\n- target\n' > outline.md
"$prog" --import outline.md base.vkmap > /dev/null
head -c "${mb}M" /dev/urandom > big.bin
"$prog" --attach base.vkmap 2 big.bin > /dev/null
printf 'a small document' > small.txt

# The run to completion gives the new map and how long a run takes, which
# is the window the kills are spread over (and a little past it).
cp base.vkmap new.vkmap
[ "$kind" = hardlink ] && ln new.vkmap new-link.vkmap
start=$(date +%s%N)
"$prog" --attach new.vkmap 3 small.txt > /dev/null
run_ms=$(( ($(date +%s%N) - start) / 1000000 ))
old_sum=$(sha256sum < base.vkmap)
new_sum=$(sha256sum < new.vkmap)

mkdir target
old=0 new=0 back=0 bad=0 leftovers=0
for ((i = 1; i <= rounds; i++)); do
  cp base.vkmap target/map.vkmap
  [ "$kind" = hardlink ] && ln target/map.vkmap target/link.vkmap
  delay_ms=$(( RANDOM % (run_ms * 6 / 5 + 1) ))
  "$prog" --attach target/map.vkmap 3 small.txt > /dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -9 "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  sum=$(sha256sum < target/map.vkmap)
  if [ "$sum" != "$old_sum" ] && [ "$sum" != "$new_sum" ] && [ "$kind" = hardlink ]; then
    "$prog" --check target/link.vkmap > /dev/null 2>&1 || true
    sum=$(sha256sum < target/map.vkmap)
    [ "$sum" = "$old_sum" ] && back=$((back + 1)) && old=$((old - 1))
  fi
  if [ "$kind" = hardlink ] && [ -n "$(ls -A "$journals" 2> /dev/null)" ]; then
    "$prog" --check target/map.vkmap > /dev/null 2>&1 || true
    sum=$(sha256sum < target/map.vkmap)
    [ -n "$(ls -A "$journals" 2> /dev/null)" ] && { echo "round $i: a journal stays after the map was opened" >&2; bad=$((bad + 1)); }
  fi
  if [ "$sum" = "$old_sum" ]; then
    old=$((old + 1))
  elif [ "$sum" = "$new_sum" ]; then
    new=$((new + 1))
  else
    bad=$((bad + 1))
    echo "round $i: killed after ${delay_ms} ms, the map is neither the old nor the new one" >&2
  fi
  # A killed save leaves its own hidden temporary file; it is never the map.
  for f in target/.map.vkmap.*.tmp; do
    [ -e "$f" ] && { leftovers=$((leftovers + 1)); rm -f "$f"; }
  done
  if [ "$kind" = hardlink ] && ! cmp -s target/map.vkmap target/link.vkmap; then
    bad=$((bad + 1))
    echo "round $i: the two names no longer hold one file" >&2
  fi
  rm -f target/map.vkmap target/link.vkmap
done

echo "${kind} map of ${mb} MB, a run takes ${run_ms} ms; ${rounds} kills: ${old} old map, ${new} new map, ${back} put back by the next run, ${bad} damaged; ${leftovers} temporary files left by killed runs"
[ "$bad" -eq 0 ]
