#!/usr/bin/env bash
# Kills --attach with SIGKILL at random moments while it loads and saves a
# large map, and checks after each kill that the map is, byte for byte,
# either the map from before or the map the finished run makes.
#
#   scripts/kill_attach.sh [ROUNDS] [MB]    (50 rounds, a 100 MB map)
#
# Run it after a build (scripts/run.sh or scripts/test.sh); it works in a
# scratch folder under TMPDIR and prints how the rounds ended.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-50}
mb=${2:-100}
prog=$PWD/build/velku-mapper
[ -x "$prog" ] || { echo "no $prog: build first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/velku-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

printf '# Kill test\n- holder\n- target\n' > outline.md
"$prog" --import outline.md base.vkmap > /dev/null
head -c "${mb}M" /dev/urandom > big.bin
"$prog" --attach base.vkmap 2 big.bin > /dev/null
printf 'a small document' > small.txt

# The run to completion gives the new map and how long a run takes, which
# is the window the kills are spread over (and a little past it).
cp base.vkmap new.vkmap
start=$(date +%s%N)
"$prog" --attach new.vkmap 3 small.txt > /dev/null
run_ms=$(( ($(date +%s%N) - start) / 1000000 ))
old_sum=$(sha256sum < base.vkmap)
new_sum=$(sha256sum < new.vkmap)

mkdir target
old=0 new=0 bad=0 leftovers=0
for ((i = 1; i <= rounds; i++)); do
  cp base.vkmap target/map.vkmap
  delay_ms=$(( RANDOM % (run_ms * 6 / 5 + 1) ))
  "$prog" --attach target/map.vkmap 3 small.txt > /dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -9 "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  sum=$(sha256sum < target/map.vkmap)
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
  rm -f target/map.vkmap
done

echo "map of ${mb} MB, a run takes ${run_ms} ms; ${rounds} kills: ${old} old map, ${new} new map, ${bad} damaged; ${leftovers} temporary files left by killed runs"
[ "$bad" -eq 0 ]
