#!/usr/bin/env bash
# Sets up what is missing, builds and runs the whole test suite: the normal
# build, an AddressSanitizer + UndefinedBehaviorSanitizer build, and a
# ThreadSanitizer build of the parts where threads meet.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

jobs=$(nproc)
build() {  # DIR CMAKE-ARGS...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
run_ctest() {  # DIR CTEST-ARGS...
  local dir=$1; shift
  scripts/with-services.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
build build-asan -DCMAKE_BUILD_TYPE=Debug -DHORALIA_SANITIZE=address,undefined -DHORALIA_BUILD_VOICELIB=OFF
build build-tsan -DCMAKE_BUILD_TYPE=Debug -DHORALIA_SANITIZE=thread -DHORALIA_BUILD_VOICELIB=OFF -DHORALIA_BUILD_APP=OFF

status=0
echo "== normal build"
run_ctest build || status=1
echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan || status=1
echo "== ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build-tsan -L threads || status=1
exit $status
