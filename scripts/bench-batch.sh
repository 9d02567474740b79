#!/usr/bin/env bash
# Times a batch of 20 camera-size photos (24-megapixel JPEGs) converted the
# way the image dialog converts several files (one worker per file, one per
# core at a time) against ImageMagick one file after another, two ImageMagick
# processes at once (xargs -P 2), vipsthumbnail given all the files and two
# vipsthumbnail processes at once, each given half of them.
# Jobs: "JPG" and "PNG" at width 2000. Prints medians and the ratios
# batch / peer (below 1.0 means the batch is faster).
#
#   scripts/bench-batch.sh            (RUNS=3 FILES=20 BUILD_DIR=build/bench by default)
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-3}
FILES=${FILES:-20}
BUILD_DIR=${BUILD_DIR:-build/bench}
for tool in python3 vipsthumbnail xargs; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
MAGICK=$(command -v magick || command -v convert-im6.q16 || command -v convert)

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD_DIR" --target bench_batch_convert --parallel 2 >/dev/null
DRIVER=$(realpath "$BUILD_DIR/bench_batch_convert")

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/photos" "$WORK/out"

echo "Making $FILES photos of 6000 x 4000..."
# Real photographs where the desktop's backgrounds are installed, upscaled to
# camera size; a photo-like synthetic picture otherwise.
mapfile -t backgrounds < <(ls /usr/share/backgrounds/mate/nature/*.jpg 2>/dev/null || true)
for i in $(seq -w 1 "$FILES"); do
    if [ "${#backgrounds[@]}" -gt 0 ]; then
        source=${backgrounds[$(( 10#$i % ${#backgrounds[@]} ))]}
        "$MAGICK" "$source" -resize '6000x4000!' -quality 92 "$WORK/photos/foto$i.jpg"
    else
        "$MAGICK" -size 1500x1000 plasma:fractal -resize '6000x4000!' \
            -attenuate 0.35 +noise Gaussian -quality 92 "$WORK/photos/foto$i.jpg"
    fi
done
PHOTOS=("$WORK"/photos/*.jpg)

for format in jpg png; do
    label=${format^^}
    quality=""
    vipsopt=""
    if [ "$format" = jpg ]; then quality="-quality 75"; vipsopt="[Q=75]"; fi
    im_one="$MAGICK {} -filter Lanczos -resize 2000x $quality $WORK/out/\$(basename {} .jpg).$format"
    commands=(
        "$DRIVER $label 2000 ${PHOTOS[*]}"
        "for f in ${PHOTOS[*]}; do $MAGICK \$f -filter Lanczos -resize 2000x $quality $WORK/out/\$(basename \$f .jpg).$format; done"
        "printf '%s\n' ${PHOTOS[*]} | xargs -P 2 -I{} sh -c '$im_one'"
        "vipsthumbnail ${PHOTOS[*]} --size 2000x -o $WORK/out/%s.$format$vipsopt"
        "printf '%s\n' ${PHOTOS[*]} | xargs -P 2 -n $(( (FILES + 1) / 2 )) vipsthumbnail --size 2000x -o '$WORK/out/%s.$format$vipsopt'"
    )
    # Rounds interleave the four ways, so that load on the machine slows all alike.
    python3 - "$label" "$FILES" "$RUNS" "${commands[@]}" <<'PY'
import statistics, subprocess, sys, time
label, files, runs, commands = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
times = [[] for _ in commands]
for _ in range(runs):
    for i, command in enumerate(commands):
        start = time.monotonic()
        subprocess.run(["bash", "-c", command], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[i].append(time.monotonic() - start)
medians = [statistics.median(t) for t in times]
names = ["batch through the workers", "ImageMagick, one after another", "ImageMagick, two at once",
         "vipsthumbnail, all files", "vipsthumbnail, two at once"]
print(f"{files} photos to {label} 2000, medians of {runs}:")
for name, median in zip(names, medians):
    ratio = "" if name.startswith("batch") else f"   batch / this = {medians[0] / median:.2f}"
    print(f"  {name:32s} {median:7.2f} s{ratio}")
PY
done
