# Sourced by the scripts: runs the set-up and tells where SDL3 is.
jobs=$(nproc)
mkdir -p build
sdl_prefix=$(scripts/setup.sh 2> build/setup.log | tail -n 1) || { cat build/setup.log >&2; exit 1; }
