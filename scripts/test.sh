#!/usr/bin/env bash
# The whole test suite: set-up, the normal build and its tests, the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded
# run of every fuzzer. FUZZ_SECONDS sets the time each fuzzer gets. Warnings
# are errors in the normal build; ctest runs the slowest tests first from the second run on
# (it keeps their times in the build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

configure_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_PREFIX_PATH="$sdl_prefix" "${launcher[@]}" "$@" \
    > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600
}

echo "== build and test"
# Warnings are errors in this build; the sanitizer build is not held to it,
# since GCC warns falsely about the code its instrumentation adds.
configure_and_test build -DVELKU_WERROR=ON
echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
# Line tables only (-g1): the sanitizers' reports name files and lines, and
# full debug information would cost the build a good part of its time.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  configure_and_test build-san -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DVELKU_SANITIZE=ON -DVELKU_BENCH=OFF
echo "== fuzz"
scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
echo "== all tests passed"
