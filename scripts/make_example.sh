#!/usr/bin/env bash
# Rebuilds the sample map from its outline and its document with the
# program's own batch modes. Run after changes to examples/reading.md.
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/velku-mapper
[ -x "$program" ] || { echo "build the program first (scripts/test.sh or scripts/run.sh)" >&2; exit 1; }
"$program" --import examples/reading.md examples/reading.vkmap
"$program" --attach examples/reading.vkmap 1 examples/reading-list.txt
"$program" --check examples/reading.vkmap
