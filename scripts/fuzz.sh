#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (seconds, first argument) from its seed corpus; then replays every kept
# crash input under fuzz/regressions/<target>/ once.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVELKU_FUZZ=ON > build-fuzz.configure.log 2>&1 ||
  { cat build-fuzz.configure.log; exit 1; }
cmake --build build-fuzz -j"$jobs"
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  if [ -d "fuzz/regressions/$name" ] && [ -n "$(ls -A "fuzz/regressions/$name")" ]; then
    echo "== $name: regressions"
    "$fuzzer" "fuzz/regressions/$name"/* > "$work.regressions.log" 2>&1 ||
      { tail -n 40 "$work.regressions.log"; exit 1; }
  fi
  echo "== $name: ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work" "${seeds[@]}" > "$work.log" 2>&1 || { tail -n 60 "$work.log"; exit 1; }
  grep -E '^stat::number_of_executed_units' "$work.log" || true
done
