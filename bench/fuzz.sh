#!/usr/bin/env bash
# Runs every fuzzer at once for a while (default 600 s) and prints each one's
# executions and crashes. Needs the clang build that scripts/test.sh makes in
# build-fuzz.
#   bench/fuzz.sh [SECONDS]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
if [ ! -f build-fuzz/fuzz/targets ]; then
  echo "bench/fuzz.sh: no fuzzers in build-fuzz; scripts/test.sh builds them" >&2
  exit 1
fi
mapfile -t targets <build-fuzz/fuzz/targets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  mkdir -p "$work/$target" "$work/artifacts-$target"
  cp tests/fuzz/corpus/$target/* "$work/$target/"
  build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts-$target/" "$work/$target" >"$work/$target.log" 2>&1 &
done
wait
printf '%-16s %8s %14s %8s %12s\n' fuzzer seconds executions crashes corpus
for target in "${targets[@]}"; do
  log="$work/$target.log"
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$')
  crashes=$(find "$work/artifacts-$target" -type f | wc -l)
  corpus=$(find "$work/$target" -type f | wc -l)
  printf '%-16s %8s %14s %8s %12s\n' "fuzz_$target" "$seconds" "${runs:-0}" "$crashes" "$corpus"
  if [ "$crashes" -ne 0 ]; then
    mkdir -p fuzz-artifacts && cp "$work/artifacts-$target"/* fuzz-artifacts/
    echo "  first crash (inputs kept in fuzz-artifacts/):"; grep -m5 -E 'violated|ERROR|SUMMARY' "$log" | sed 's/^/  /'
  fi
done
