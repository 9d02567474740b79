#!/usr/bin/env bash
# Times the image conversion procedure against ImageMagick doing the same jobs
# in the same run, and measures the procedure's peak memory.
#
#   scripts/bench-image.sh            (RUNS=5 BUILD_DIR=build/bench by default)
#
# It makes its own sources: a 24-megapixel photo-like JPEG and a 4-megapixel
# RGBA PNG. Prints each job's medians, the ratio procedure / ImageMagick
# (below 1.0 means the procedure is faster) and the procedure's peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
BUILD_DIR=${BUILD_DIR:-build/bench}
for tool in hyperfine python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
# ImageMagick's own binary: "convert" may be a wrapper script on some systems.
MAGICK=$(command -v magick || command -v convert-im6.q16 || command -v convert)

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target bench_image_convert --parallel 2 >/dev/null
DRIVER=$(realpath "$BUILD_DIR/tests/bench_image_convert")

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PHOTO=$WORK/photo.jpg
RGBA=$WORK/rgba.png
OUT=$WORK/out

echo "Making the sources..."
# Smooth shapes with fine grain, like a camera photo; 6000 x 4000 pixels.
"$MAGICK" -size 1500x1000 plasma:fractal -resize 6000x4000! \
    -attenuate 0.35 +noise Gaussian -quality 92 "$PHOTO"
# 2000 x 2000 with an alpha that falls from opaque at the centre to clear.
"$MAGICK" -size 2000x2000 plasma:fractal \( -size 2000x2000 radial-gradient:white-black \) \
    -alpha off -compose CopyOpacity -composite "PNG32:$RGBA"

# name | procedure's source, label, width | ImageMagick's arguments
JOBS=(
    "photo-png-2000|$PHOTO PNG 2000|$PHOTO -filter Lanczos -resize 2000x $OUT/m.png"
    "photo-jpg-2000|$PHOTO JPG 2000|$PHOTO -filter Lanczos -resize 2000x -quality 75 $OUT/m.jpg"
    "photo-webp-2000|$PHOTO WEBP 2000|$PHOTO -filter Lanczos -resize 2000x -quality 75 $OUT/m.webp"
    "photo-png-own|$PHOTO PNG 6000|$PHOTO $OUT/m.png"
    "rgba-png-1000|$RGBA PNG 1000|$RGBA -filter Lanczos -resize 1000x $OUT/m.png"
    "rgba-jpg-1000|$RGBA JPG 1000|$RGBA -background white -alpha remove -filter Lanczos -resize 1000x -quality 75 $OUT/m.jpg"
)

mkdir -p "$OUT"
args=()
for job in "${JOBS[@]}"; do
    IFS='|' read -r name ours theirs <<<"$job"
    # A failed conversion must not pass for a fast one.
    read -r -a parts <<<"$ours"
    "$DRIVER" "${parts[@]}" "$OUT"
    args+=(-n "quarbo $name" "$DRIVER $ours $OUT" -n "magick $name" "$MAGICK $theirs")
done

echo "Timing ($RUNS runs each, ImageMagick: $("$MAGICK" -version | head -1 | cut -d' ' -f2-3))..."
hyperfine --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" "${args[@]}" >/dev/null

echo "Peak memory of the procedure (/usr/bin/time -v)..."
for job in "${JOBS[@]}"; do
    IFS='|' read -r name ours _ <<<"$job"
    read -r -a parts <<<"$ours"
    /usr/bin/time -v "$DRIVER" "${parts[@]}" "$OUT" 2>&1 \
        | awk -v name="$name" '/Maximum resident set size/ { print name, $NF }'
done >"$WORK/memory.txt"

python3 - "$WORK/times.json" "$WORK/memory.txt" <<'EOF'
import json, sys

results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
memory = dict(line.split() for line in open(sys.argv[2]))
decoded_photo_mib = 6000 * 4000 * 3 / 2**20

print(f"{'job':<18}{'quarbo s':>10}{'magick s':>10}{'ratio':>8}{'peak MiB':>10}")
for name in memory:
    ours = results[f"quarbo {name}"]["median"]
    theirs = results[f"magick {name}"]["median"]
    peak = int(memory[name]) / 1024
    print(f"{name:<18}{ours:>10.3f}{theirs:>10.3f}{ours / theirs:>8.2f}{peak:>10.1f}")
peak = int(memory["photo-png-2000"]) / 1024
print(f"photo-png-2000 peak / decoded 24-bit photo ({decoded_photo_mib:.1f} MiB): "
      f"{peak / decoded_photo_mib:.3f} (target: below 1.5)")
EOF
