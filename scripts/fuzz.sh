#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs each for a bounded time, in parallel, starting from its corpus in fuzz/corpus/NAME.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      (default: 20 seconds each, every target)
#
# New inputs the fuzzer finds go to build-fuzz/corpus/NAME (the seed corpus is left as it is);
# a finding is written to build-fuzz/findings/NAME/ and the script fails. To keep a fixed
# finding as a regression test, copy its file into fuzz/corpus/NAME/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(plugins cli graphics)

dir=$root/build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPSENS_FUZZ=ON -DPSENS_TESTS=OFF -DPSENS_BENCH=OFF -DPSENS_OCTAVE=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]/%/_fuzz}"

# The command line takes whole scripts, long lines among them; the other targets read numbers.
declare -A max_len=([cli]=102400)

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t" "$dir/findings/$t"
  # Paths are absolute: the command-line target works in a directory of its own.
  "$dir/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -max_len="${max_len[$t]:-512}" -print_final_stats=1 -artifact_prefix="$dir/findings/$t/" \
    "$dir/corpus/$t" "$root/fuzz/corpus/$t" >"$dir/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
status=0
for k in "${!targets[@]}"; do
  t=${targets[$k]}
  if wait "${pids[$k]}"; then
    echo "fuzz $t: $(grep -h 'stat::number_of_executed_units' "$dir/fuzz-$t.log" | awk '{print $2}') runs, no finding"
  else
    echo "fuzz $t: FINDING (see $dir/fuzz-$t.log and $dir/findings/$t/)" >&2
    tail -n 40 "$dir/fuzz-$t.log" >&2
    status=1
  fi
done
exit $status
