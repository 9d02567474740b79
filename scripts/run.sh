#!/usr/bin/env bash
# Builds a Release build and starts the program on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < scripts/build-packages.txt
scripts/install-deps.sh "${packages[@]}"

# A folder of its own, apart from the one the README installs from, so that
# neither freezes the other's settings. It is configured once: later builds
# re-run CMake by themselves when a CMakeLists.txt has changed, and an
# up-to-date build starts the program at once.
build=build/run
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)"
exec "$build/convertitore-quarbo"
