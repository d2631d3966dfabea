#!/usr/bin/env bash
# Sets up what is missing, builds and runs the whole test suite: the normal
# build, an AddressSanitizer + UndefinedBehaviorSanitizer build, a
# ThreadSanitizer build of the parts where threads meet, and the fuzzers.
#   scripts/test.sh [--quick]
# --quick builds and runs the normal build only, for the edit-test loop;
# CI runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
scripts/deps.sh test

jobs=${HORALIA_JOBS:-$(nproc)}  # fewer on a machine that does other work too
build() {  # DIR CMAKE-ARGS...
  local dir=$1; shift
  local generator=()
  [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
# A test that fails is run once more, as CONTRIBUTING.md asks of a
# failing timing test: a fault fails both runs, and the log shows both.
run_ctest() {  # DIR CTEST-ARGS...
  local dir=$1; shift
  scripts/with-services.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs" --repeat until-pass:2 "$@"
}

build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "$quick" = 1 ]; then
  echo "== normal build (quick: no sanitizer builds, no fuzzers)"
  run_ctest build
  exit
fi
build build-asan -DCMAKE_BUILD_TYPE=Debug -DHORALIA_SANITIZE=address,undefined -DHORALIA_BUILD_VOICELIB=OFF -DHORALIA_BUILD_BENCH=OFF
build build-tsan -DCMAKE_BUILD_TYPE=Debug -DHORALIA_SANITIZE=thread -DHORALIA_BUILD_VOICELIB=OFF -DHORALIA_BUILD_APP=OFF -DHORALIA_BUILD_BENCH=OFF
build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DHORALIA_FUZZ=ON \
  -DHORALIA_SANITIZE=address,undefined -DHORALIA_BUILD_APP=OFF -DHORALIA_BUILD_TESTS=OFF -DHORALIA_BUILD_VOICELIB=OFF

status=0
echo "== normal build"
run_ctest build || status=1
echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build-asan || status=1
echo "== ThreadSanitizer"
# The kill-during-save test has no threads; forking under this sanitizer only
# makes it slow. The player's storm of 100,000 calls takes minutes here: 20,000.
HORALIA_STORM_CALLS=20000 TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build-tsan -E SaveCrashTest || status=1
echo "== fuzzers, a short run each, side by side (bench/fuzz.sh runs them longer)"
fuzz_dir=$(mktemp -d)
fuzz() {  # TARGET: its log and, on a fault, what it found stay in $fuzz_dir/TARGET
  local target=$1 corpus="$fuzz_dir/$1"
  mkdir "$corpus"
  cp "tests/fuzz/corpus/$target"/* "$corpus/"
  build-fuzz/fuzz/"fuzz_$target" -max_total_time=15 -max_len=4096 -artifact_prefix="$corpus/" "$corpus" \
    </dev/null >"$corpus.log" 2>&1
}
fuzz_pids=() fuzz_targets=()
while read -r target; do
  fuzz "$target" &
  fuzz_pids+=("$!") fuzz_targets+=("$target")
done <build-fuzz/fuzz/targets
fuzz_passed=0 fuzz_failed=0
for i in "${!fuzz_pids[@]}"; do
  target=${fuzz_targets[$i]}
  if wait "${fuzz_pids[$i]}"; then
    fuzz_passed=$((fuzz_passed + 1))
  else
    fuzz_failed=$((fuzz_failed + 1)); status=1
    echo "fuzz_$target found a fault:"; grep -m10 -E 'violated|ERROR|SUMMARY|Test unit' "$fuzz_dir/$target.log"
  fi
done
rm -rf "$fuzz_dir"
echo "fuzz: $fuzz_passed passed, $fuzz_failed failed"
exit $status
