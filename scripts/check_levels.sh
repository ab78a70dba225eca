#!/usr/bin/env bash
# Fails when a library includes a header of a library below it in the order
# of src/README.md, and names each such include.
#
#   scripts/check_levels.sh SRC_DIR LIB...   (the libraries, top of the order first)
set -euo pipefail

src=${1%/}
shift
dirs=()
for lib in "$@"; do
  if [[ -d $src/$lib ]]; then dirs+=("$src/$lib"); fi
done
((${#dirs[@]})) || exit 0

{ grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "${dirs[@]}" || true; } |
  awk -v src="$src" -v order="$*" '
    BEGIN { n = split(order, libs, " "); for (i = 1; i <= n; ++i) level[libs[i]] = i }
    {
      split($0, at, ":")                      # file, line, the include
      file = at[1]
      lib = substr(file, length(src) + 2); sub(/\/.*/, "", lib)
      used = $0; sub(/^[^"]*"/, "", used); sub(/\/.*/, "", used)
      if ((used in level) && level[used] > level[lib]) {
        printf "%s:%s: %s includes a header of %s, a level below it (order: %s)\n", file, at[2], lib, used, order > "/dev/stderr"
        bad = 1
      }
    }
    END { exit bad }'
