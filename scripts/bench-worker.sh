#!/usr/bin/env bash
# What running each conversion in the worker process costs, against running
# it in the program itself, in one run; and the photo to PNG job through the
# worker of an earlier revision (EARLIER_REVISION, by default the one before
# results were written through a temporary file) against this one.
set -euo pipefail
cd "$(dirname "$0")/.."

earlier=${EARLIER_REVISION:-$(git log --diff-filter=A --format=%H -- common/OutputFile.h | tail -1)^}
earlier_source=build/bench-earlier-source
rm -rf "$earlier_source" && mkdir -p "$earlier_source"
git archive "$earlier" | tar -x -C "$earlier_source"
cmake -S "$earlier_source" -B build/bench-earlier -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF >/dev/null
cmake --build build/bench-earlier --target convertitore-quarbo-worker --parallel "$(nproc)" >/dev/null

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
cmake --build build/bench --target bench_worker_overhead convertitore-quarbo-worker --parallel "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work" build/bench/Conversioni' EXIT
build/bench/bench_worker_overhead "$work" "${1:-15}" build/bench-earlier/convertitore-quarbo-worker
