#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (seconds, first argument) from its seed corpus; then replays every kept
# crash input under fuzz/regressions/<target>/ once.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
jobs=$(nproc)
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVELKU_FUZZ=ON "${launcher[@]}" > build-fuzz.configure.log 2>&1 ||
  { cat build-fuzz.configure.log; exit 1; }
cmake --build build-fuzz -j"$jobs"
# One fuzzer: its kept crashes first, then the bounded run. Its output goes
# to a log; a failure prints the log's end.
fuzz_one() {
  local fuzzer=$1 name work
  name=$(basename "$fuzzer")
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  if [ -d "fuzz/regressions/$name" ] && [ -n "$(ls -A "fuzz/regressions/$name")" ]; then
    "$fuzzer" "fuzz/regressions/$name"/* > "$work.regressions.log" 2>&1 ||
      { echo "== $name: a kept crash input fails again"; tail -n 40 "$work.regressions.log"; return 1; }
  fi
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work" "${seeds[@]}" > "$work.log" 2>&1 || { echo "== $name"; tail -n 60 "$work.log"; return 1; }
  echo "== $name: ${seconds}s, $(grep -E '^stat::number_of_executed_units' "$work.log" || true)"
}

# As many fuzzers at a time as there are cores, each for its full time.
pids=()
status=0
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  fuzz_one "$fuzzer" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
