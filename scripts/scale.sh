#!/usr/bin/env bash
# Measures the batch modes on large generated maps: wall time and largest
# resident memory of --import, --check, --outline, --shot and --pdf, and the
# sizes of what they write.
#
#   scripts/scale.sh [program] [items]
#
# program defaults to build/velku-mapper, items to 100000. The outlines come
# from scripts/gen_outline.py (random depths, and top-level items with one
# child each). --shot runs on SDL_VIDEO_DRIVER (offscreen by default, the
# OpenGL renderer). The machine is shared: run it twice and compare.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-build/velku-mapper}")
items=${2:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
mkdir -p "$XDG_DATA_HOME"
export SDL_VIDEO_DRIVER=${SDL_VIDEO_DRIVER:-offscreen}

# Runs the program with the given arguments; prints "seconds  MiB".
measure() {
  local log="$work/time.log"
  /usr/bin/time -v -o "$log" "$program" "$@" > "$work/out.txt" 2> "$work/err.txt" || {
    echo "failed: $* ($(head -c 300 "$work/err.txt"))" >&2
  }
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i] }
    /Maximum resident set size/ { kb = $2 }
    END { printf "%8.2f s %8.1f MiB", s, kb / 1024 }' "$log"
}

size() { printf "%10.1f MiB" "$(echo "$(stat -c %s "$1") / 1048576" | bc -l)"; }

python3 "$here/gen_outline.py" random "$items" > "$work/random.md"
python3 "$here/gen_outline.py" pairs $((items * 2 / 5)) > "$work/pairs.md"
python3 "$here/gen_outline.py" flat $((items / 10)) > "$work/flat.md"

echo "work on $items items ($program)"
printf "%-28s %s\n" "--import random" "$(measure --import "$work/random.md" "$work/map.vkmap")  $(size "$work/map.vkmap")"
printf "%-28s %s\n" "--import $((items / 5)) pairs" "$(measure --import "$work/pairs.md" "$work/pairs.vkmap")"
printf "%-28s %s\n" "--import $((items / 10)) under one" "$(measure --import "$work/flat.md" "$work/flat.vkmap")"
printf "%-28s %s\n" "--check" "$(measure --check "$work/map.vkmap")"
printf "%-28s %s\n" "--outline" "$(measure --outline "$work/map.vkmap")"
printf "%-28s %s\n" "--shot (fitted)" "$(measure --size 1280x800 --no-splash --shot "$work/shot.png" "$work/map.vkmap")"
printf "%-28s %s\n" "--pdf" "$(measure --pdf "$work/map.vkmap" "$work/map.pdf")  $(size "$work/map.pdf")"
if command -v pdfinfo > /dev/null && [ -s "$work/map.pdf" ]; then
  echo "pdf pages: $(pdfinfo "$work/map.pdf" 2> /dev/null | awk '/^Pages:/ { print $2 }')"
fi
