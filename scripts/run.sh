#!/usr/bin/env bash
# Builds a Release build and starts the program on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < scripts/build-packages.txt
scripts/install-deps.sh "${packages[@]}"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF
cmake --build build/release --parallel "$(nproc)"
exec build/release/convertitore-quarbo
