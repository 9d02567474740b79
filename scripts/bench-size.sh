#!/usr/bin/env bash
# How long the image dialog needs to read a photo's size from its header,
# against a full decode: a 24-megapixel picture written in every format the
# file dialog offers, and real camera photos, progressive ones included.
#
#   scripts/bench-size.sh [repetitions]
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
cmake --build build/bench --target bench_image_size --parallel 2 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos=()
# Debian's mate-backgrounds: a 17.9-megapixel progressive photo at quality 100.
ELEPHANTS=/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg
if [ -f "$ELEPHANTS" ]; then
    photos+=("$ELEPHANTS")
    # The same photo as a phone stores a portrait: EXIF orientation 6.
    cp "$ELEPHANTS" "$work/portrait.jpg"
    exiftool -q -overwrite_original -n -Orientation=6 "$work/portrait.jpg"
    photos+=("$work/portrait.jpg")
fi
build/bench/bench_image_size "$work" "${1:-7}" "${photos[@]}"
