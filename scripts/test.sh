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
# A test that fails is run once more, as CONTRIBUTING.md asks of a failing
# timing test: a fault fails both runs, and the log shows both. The run ends
# with the tests that needed a second run, and fails when second runs were
# needed more than once in it: one is a busy moment, two are a flaky test.
second_runs=()
run_ctest() {  # DIR CTEST-ARGS...
  local dir=$1; shift
  local failed_list="$dir/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed_list"
  scripts/with-services.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" && return 0
  [ -s "$failed_list" ] || return 1
  local names
  names=$(cut -d: -f2- "$failed_list")
  echo "== $dir: once more, the tests that failed: $(echo "$names" | paste -sd' ')"
  while read -r name; do second_runs+=("$dir: $name"); done <<<"$names"
  scripts/with-services.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs" --rerun-failed "$@"
}
report_second_runs() {  # fails when second runs were needed more than once
  if [ "${#second_runs[@]}" -eq 0 ]; then
    echo "second runs: none needed"
    return 0
  fi
  echo "second runs needed: ${#second_runs[@]}"
  printf '  %s\n' "${second_runs[@]}"
  if [ "${#second_runs[@]}" -gt 1 ]; then
    echo "second runs: more than one in this run, so it fails"
    status=1
  fi
}

build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "$quick" = 1 ]; then
  echo "== normal build (quick: no sanitizer builds, no fuzzers)"
  status=0
  run_ctest build || status=1
  report_second_runs
  exit $status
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
HORALIA_STORM_CALLS=20000 TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" run_ctest build-tsan -E SaveCrashTest || status=1
echo "== fuzzers, a short run each, side by side (bench/fuzz.sh alone runs them longer)"
bench/fuzz.sh 15 || status=1
report_second_runs
exit $status
