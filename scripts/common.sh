# Sourced by the scripts: runs the set-up and tells where SDL3 is.
jobs=$(nproc)
mkdir -p build
sdl_prefix=$(scripts/setup.sh 2> build/setup.log | tail -n 1) || { cat build/setup.log >&2; exit 1; }
# ccache (installed by the set-up) keeps the compiler's work between runs:
# a second run rebuilds only what changed, in all three builds.
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
