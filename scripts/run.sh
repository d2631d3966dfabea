#!/usr/bin/env bash
# Sets up what is missing, builds Horalia and starts it from the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
generator=()
[ -f build/CMakeCache.txt ] || generator=(-G Ninja)
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# All that the install lays out, so that the README's cpack and install steps work from here.
cmake --build build --target installable
exec build/bin/horalia
