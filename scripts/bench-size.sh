#!/usr/bin/env bash
# How long the image dialog needs to read a 24-megapixel photo's size
# (header only) against a full decode, for a JPEG and a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
cmake --build build/bench --target bench_image_size --parallel "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench_image_size "$work" "${1:-7}"
