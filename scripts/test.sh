#!/usr/bin/env bash
# Builds psens and runs every test: once in a normal build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer (with leak detection); then runs each fuzz target for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
for variant in release asan; do
  dir=build-$variant
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$variant" = asan ] && flags=(-DCMAKE_BUILD_TYPE=Debug -DPSENS_SANITIZE=ON -DPSENS_BENCH=OFF)
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($variant)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure
done
echo "== fuzz (20 seconds per target)"
scripts/fuzz.sh 20
