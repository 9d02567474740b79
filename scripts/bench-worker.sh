#!/usr/bin/env bash
# What running each conversion in the worker process costs, against running
# it in the program itself, in one run, and the time from picking a photo to
# its size in the fields. With EARLIER_WORKER set to the worker of another
# build that speaks the same protocol version, also the photo to PNG job
# through that worker against this one, taking turns.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
cmake --build build/bench --target bench_worker_overhead convertitore-quarbo-worker --parallel "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work" build/bench/Conversioni' EXIT
build/bench/bench_worker_overhead "$work" "${1:-15}" ${EARLIER_WORKER:+"$EARLIER_WORKER"}
