#!/usr/bin/env bash
# Runs every fuzzer at once for a while (default 600 s; scripts/test.sh runs
# them for 15) and prints each one's executions and faults. What a fuzzer
# finds stays in fuzz-artifacts/NAME/, with its log. Needs the clang build
# that scripts/test.sh makes in build-fuzz.
#   bench/fuzz.sh [SECONDS]
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
seconds=${1:-600}
if [ ! -f build-fuzz/fuzz/targets ]; then
  echo "bench/fuzz.sh: no fuzzers in build-fuzz; scripts/test.sh builds them" >&2
  exit 1
fi
mapfile -t targets <build-fuzz/fuzz/targets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target" "$work/artifacts-$target"
  cp tests/fuzz/corpus/"$target"/* "$work/$target/"
  build-fuzz/fuzz/"fuzz_$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts-$target/" "$work/$target" </dev/null >"$work/$target.log" 2>&1 &
  pids+=("$!")
done
passed=0 failed=0
printf '%-16s %8s %14s %8s %12s\n' fuzzer seconds executions faults corpus
for i in "${!targets[@]}"; do
  target=${targets[$i]} log="$work/${targets[$i]}.log"
  ended=0
  wait "${pids[$i]}" || ended=$?
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$')
  faults=$(find "$work/artifacts-$target" -type f | wc -l)
  corpus=$(find "$work/$target" -type f | wc -l)
  printf '%-16s %8s %14s %8s %12s\n' "fuzz_$target" "$seconds" "${runs:-0}" "$faults" "$corpus"
  if [ "$ended" -eq 0 ] && [ "$faults" -eq 0 ]; then
    passed=$((passed + 1))
    continue
  fi
  failed=$((failed + 1))
  kept="fuzz-artifacts/$target"
  mkdir -p "$kept" && cp "$log" "$kept/" && cp -r "$work/artifacts-$target"/. "$kept/"
  echo "  fuzz_$target found a fault (inputs and log kept in $kept/):"
  grep -m10 -E 'violated|ERROR|SUMMARY|Test unit' "$log" | sed 's/^/  /'
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
