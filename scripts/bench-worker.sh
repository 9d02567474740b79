#!/usr/bin/env bash
# What running each conversion in the worker process costs, against running
# it in the program itself, in one run, and the time from picking a photo to
# its size in the fields. Then the small image and the photo to PNG jobs
# through a peer worker against this one, taking turns: by default the same
# worker without its lockdown, which shows what the lockdown costs; with
# EARLIER_WORKER set, the worker of another build that speaks the same
# protocol version.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
cmake --build build/bench --target bench_worker_overhead bench_unlocked_worker convertitore-quarbo-worker \
  --parallel "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work" build/bench/Conversioni' EXIT
build/bench/bench_worker_overhead "$work" "${1:-15}" "${EARLIER_WORKER:-build/bench/bench_unlocked_worker}"
