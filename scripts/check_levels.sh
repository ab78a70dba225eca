#!/usr/bin/env bash
# Fails when a file includes a header of a library at a higher level than its
# own, in the order of src/README.md, and names each such include.
#
#   scripts/check_levels.sh DIR LIB...   (the libraries, lowest level first)
#
# A file's own level is the library folder it lives in (DIR/map/...); a file
# directly in DIR, as in bench/ and fuzz/, takes the level of the fragment
# that builds it (DIR/map.cmake naming bench_map.cpp). Includes are read in
# every form the preprocessor takes: quoted or angled, with spaces anywhere.
set -euo pipefail

dir=${1%/}
shift
order="$*"

# "file<TAB>library" for every C++ file under DIR whose library is known.
owned_files() {
  local lib f
  for lib in "$@"; do
    if [[ -d $dir/$lib ]]; then
      find "$dir/$lib" -name '*.h' -o -name '*.cpp' | sed "s|\$|\t$lib|"
    fi
    if [[ -f $dir/$lib.cmake ]]; then
      for f in "$dir"/*.cpp "$dir"/*.h; do
        [[ -f $f ]] || continue
        grep -q "$(basename "$f")" "$dir/$lib.cmake" && printf '%s\t%s\n' "$f" "$lib"
      done
    fi
  done
}

bad=0
while IFS=$'\t' read -r file lib; do
  { grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^/">]+/' "$file" || true; } |
    awk -v file="$file" -v lib="$lib" -v order="$order" '
      BEGIN { n = split(order, libs, " "); for (i = 1; i <= n; ++i) level[libs[i]] = i }
      {
        line = $0; sub(/:.*/, "", line)
        used = $0; sub(/^[^"<]*["<][[:space:]]*/, "", used); sub(/\/.*/, "", used)
        if ((used in level) && level[used] > level[lib]) {
          printf "%s:%s: %s includes a header of %s, a higher level (lowest first: %s)\n", file, line, lib, used, order > "/dev/stderr"
          bad = 1
        }
      }
      END { exit bad }' || bad=1
done < <(owned_files "$@")
exit $bad
