#!/usr/bin/env bash
# The level check passes on the sources as they are and fails on a copy of
# them with an include of a higher level planted, for each way one can be
# written, in a library's folder and in a flat folder of benchmarks.
#
#   check_levels_test.sh CHECK SRC_DIR LIB...
set -euo pipefail

check=$1
src=$2
shift 2

if ! "$check" "$src" "$@"; then
  echo "FAIL: the sources themselves do not pass" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
plants=(
  'files/crc32.cpp|#include "zip/zip.h"'
  'zip/zip.cpp|#include "map/map.h"'
  'map/map.h|  #  include "app/app.h"'
  'export/png.h|#include "app/palette.h" // a comment'
  'text/config.cpp|#include"export/pdf.h"'
  'files/file.h|#include <map/map.h>'
  'map/outline.cpp|# include < app/app.h >'
)
for plant in "${plants[@]}"; do
  file=${plant%%|*}
  line=${plant#*|}
  rm -rf "$tmp/src"
  cp -r "$src" "$tmp/src"
  echo "$line" >>"$tmp/src/$file"
  if "$check" "$tmp/src" "$@" 2>/dev/null; then
    echo "FAIL: '$line' in $file passed the check" >&2
    exit 1
  fi
done
# A flat folder: the fragment named after a library builds the file.
rm -rf "$tmp/flat"
mkdir "$tmp/flat"
echo 'add_executable(bench_zip bench_zip.cpp)' >"$tmp/flat/zip.cmake"
echo '#include "zip/zip.h"' >"$tmp/flat/bench_zip.cpp"
"$check" "$tmp/flat" "$@" || { echo "FAIL: a flat file of its own level was refused" >&2; exit 1; }
echo '#include <text/fonts.h>' >>"$tmp/flat/bench_zip.cpp"
if "$check" "$tmp/flat" "$@" 2>/dev/null; then
  echo "FAIL: a higher include in a flat folder passed the check" >&2
  exit 1
fi
echo "the check passes the sources and refuses $((${#plants[@]} + 1)) planted includes of a higher level"
