#!/usr/bin/env bash
# Sets up what is missing, builds Horalia and starts it from the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
generator=()
[ -f build/CMakeCache.txt ] || generator=(-G Ninja)
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target horalia voicelib
exec build/bin/horalia
