#!/usr/bin/env bash
# Rebuilds the sample map from its outline and its document with the
# program's own batch modes. Run after changes to examples/reading.md.
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/velku-mapper
[ -x "$program" ] || { echo "build the program first (scripts/test.sh or scripts/run.sh)" >&2; exit 1; }
"$program" --import examples/reading.md examples/reading.vkmap
"$program" --attach examples/reading.vkmap 1 examples/reading-list.txt
# Laid out again with the window's fonts, and saved with the view that shows
# all of it in a window of the default size.
frame=$(mktemp --suffix=.png)
SDL_VIDEO_DRIVER=${SDL_VIDEO_DRIVER:-dummy} "$program" --shot "$frame" --do "tidy; fit; w" examples/reading.vkmap
rm -f "$frame"
"$program" --check examples/reading.vkmap
