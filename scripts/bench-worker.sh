#!/usr/bin/env bash
# What running each conversion in the worker process costs, against running
# it in the program itself, in one run.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
cmake --build build/bench --target bench_worker_overhead convertitore-quarbo-worker --parallel "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work" build/bench/Conversioni' EXIT
build/bench/bench_worker_overhead "$work" "${1:-15}"
