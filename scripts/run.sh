#!/usr/bin/env bash
# Sets up what is missing, builds, and opens the editor on the sample map
# (or on the arguments given).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
cmake -S . -B build -DCMAKE_PREFIX_PATH="$sdl_prefix" > build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
cmake --build build -j"$jobs" --target velku-mapper > build/build.log 2>&1 || { tail -n 40 build/build.log; exit 1; }
if [ $# -eq 0 ]; then set -- examples/reading.vkmap; fi
exec build/velku-mapper "$@"
