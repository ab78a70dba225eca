#!/usr/bin/env bash
# The level check passes on the sources as they are and fails on a copy of
# them with a downward include planted, for each way one can be written.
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
  'zip/crc32.cpp|#include "map/map.h"'
  'map/map.h|  #  include "app/app.h"'
  'export/png.h|#include "app/palette.h" // a comment'
  'text/config.cpp|#include"export/pdf.h"'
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
echo "the check passes the sources and refuses ${#plants[@]} planted downward includes"
