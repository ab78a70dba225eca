#!/usr/bin/env bash
# Builds the benchmarks and runs them all, printing each one's median over
# several repetitions (the figures to quote, with ratios taken within one
# run). BENCH_REPS sets the repetitions (5 by default); an argument is a
# regular expression that picks the benchmarks by name.
#
#   scripts/bench.sh [FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

cmake -S . -B build -DCMAKE_PREFIX_PATH="$sdl_prefix" -DVELKU_BENCH=ON > build/bench.configure.log 2>&1 ||
  { cat build/bench.configure.log; exit 1; }
targets=()
for fragment in bench/*.cmake; do
  targets+=($(sed -nE 's/^add_executable\(([A-Za-z0-9_]+) .*/\1/p' "$fragment"))
done
cmake --build build -j"$jobs" --target "${targets[@]}"

filter=${1:-.}
for target in "${targets[@]}"; do
  # A program none of whose benchmarks the filter picks is passed over.
  listed=$("build/bench/$target" --benchmark_list_tests --benchmark_filter="$filter" 2>/dev/null || true)
  [[ $listed == *BM_* ]] || continue
  echo "== $target"
  "build/bench/$target" --benchmark_repetitions="${BENCH_REPS:-5}" --benchmark_report_aggregates_only=true \
    --benchmark_filter="$filter"
done
