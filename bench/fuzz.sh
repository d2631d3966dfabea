#!/usr/bin/env bash
# Runs each fuzzer for a while (default 600 s) and prints its executions and
# crashes. Needs the clang build that scripts/test.sh makes in build-fuzz.
#   bench/fuzz.sh [SECONDS]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-16s %12s %12s %8s\n' fuzzer seconds executions crashes
for target in ini expand sound cp1251 autostart; do
  corpus="$work/$target"
  mkdir -p "$corpus" "$work/artifacts-$target"
  cp tests/fuzz/corpus/$target/* "$corpus/"
  log="$work/$target.log"
  build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts-$target/" "$corpus" >"$log" 2>&1
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
  crashes=$(find "$work/artifacts-$target" -type f | wc -l)
  printf '%-16s %12s %12s %8s\n' "fuzz_$target" "$seconds" "${runs:-0}" "$crashes"
  [ "$crashes" -eq 0 ] || { echo "  first crash:"; grep -m5 -E 'violated|ERROR|SUMMARY' "$log" | sed 's/^/  /'; }
done
