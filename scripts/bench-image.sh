#!/usr/bin/env bash
# Times the image conversion procedure against ImageMagick and libvips doing
# the same jobs in the same run, and measures the procedure's peak memory.
#
#   scripts/bench-image.sh            (RUNS=5 BUILD_DIR=build/bench by default)
#   PHOTO_SOURCE=camera.jpg scripts/bench-image.sh
#
# It makes its own sources: a 24-megapixel photo-like JPEG (or takes the
# camera JPEG given as PHOTO_SOURCE) and a 4-megapixel RGBA PNG. For each job it prints the medians, the ratios procedure / peer
# (below 1.0 means the procedure is faster) and the procedure's peak memory.
# The photo jobs also run with the photo decoded whole (the procedure's way
# before JPEGs were decoded at a reduced size) and against libvips
# (vipsthumbnail, which also decodes at a reduced size, and vips resize with
# Lanczos, which does not); the PSNR column compares the procedure's result
# with that whole-decode result, and "vresize dB" compares vips resize's
# result with it, to show how far two Lanczos implementations differ.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
BUILD_DIR=${BUILD_DIR:-build/bench}
for tool in hyperfine python3 /usr/bin/time vips vipsthumbnail; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (libvips-tools for vips)" >&2; exit 1; }
done
# ImageMagick's own binaries: "convert" may be a wrapper script on some systems.
MAGICK=$(command -v magick || command -v convert-im6.q16 || command -v convert)
COMPARE=$(command -v compare-im6.q16 || command -v compare)

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD_DIR" --target bench_image_convert --parallel 2 >/dev/null
DRIVER=$(realpath "$BUILD_DIR/bench_image_convert")

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PHOTO=$WORK/photo.jpg
RGBA=$WORK/rgba.png
OUT=$WORK/out
WHOLE=$WORK/whole

echo "Making the sources..."
if [ -n "${PHOTO_SOURCE:-}" ]; then
    cp "$PHOTO_SOURCE" "$PHOTO"
else
    # Smooth shapes with fine grain, like a camera photo; 6000 x 4000 pixels.
    "$MAGICK" -size 1500x1000 plasma:fractal -resize '6000x4000!' \
        -attenuate 0.35 +noise Gaussian -quality 92 "$PHOTO"
fi
read -r PHOTO_W PHOTO_H < <(identify -format '%w %h\n' "$PHOTO")
# 2000 x 2000 with an alpha that falls from opaque at the centre to clear.
"$MAGICK" -size 2000x2000 plasma:fractal \( -size 2000x2000 radial-gradient:white-black \) \
    -alpha off -compose CopyOpacity -composite "PNG32:$RGBA"

# The procedure's height for a width: the photo's aspect ratio, truncated.
height_for() { echo $(( PHOTO_H * $1 / PHOTO_W )); }

# vips resize takes scale factors; both are given so that it makes exactly
# the procedure's size.
vips_resize() {
    local width=$1 output=$2
    local height; height=$(height_for "$width")
    python3 -c "print($width / $PHOTO_W, $height / $PHOTO_H)" | {
        read -r hscale vscale
        echo "vips resize $PHOTO $output $hscale --vscale $vscale --kernel lanczos3"
    }
}

# name | procedure's source, label, width | ImageMagick's arguments | libvips' two commands (photo jobs)
JOBS=()
for width in 2000 640; do
    for format in png jpg webp; do
        label=${format^^}
        save="$OUT/m.$format"
        vipsopt=""
        if [ "$format" != png ]; then
            save="-quality 75 $save"
            vipsopt="[Q=75]"
        fi
        JOBS+=("photo-$format-$width|$PHOTO $label $width|$PHOTO -filter Lanczos -resize ${width}x $save|vipsthumbnail $PHOTO --size ${width}x -o $OUT/t.$format$vipsopt|$(vips_resize "$width" "$OUT/r.$format$vipsopt")")
    done
done
JOBS+=(
    "photo-png-own|$PHOTO PNG $PHOTO_W|$PHOTO $OUT/m.png||"
    "rgba-png-1000|$RGBA PNG 1000|$RGBA -filter Lanczos -resize 1000x $OUT/m.png||"
    "rgba-jpg-1000|$RGBA JPG 1000|$RGBA -background white -alpha remove -filter Lanczos -resize 1000x -quality 75 $OUT/m.jpg||"
)

mkdir -p "$OUT" "$WHOLE"
args=()
: >"$WORK/psnr.txt"
for job in "${JOBS[@]}"; do
    IFS='|' read -r name ours theirs thumbnail resize <<<"$job"
    read -r -a parts <<<"$ours"
    # A failed conversion must not pass for a fast one.
    "$DRIVER" "${parts[@]}" "$OUT"
    args+=(-n "quarbo $name" "$DRIVER $ours $OUT" -n "magick $name" "$MAGICK $theirs")
    [ -n "$thumbnail" ] || continue
    "$DRIVER" --whole-decode "${parts[@]}" "$WHOLE"
    $thumbnail
    $resize
    args+=(-n "whole $name" "$DRIVER --whole-decode $ours $WHOLE"
           -n "vipsthumbnail $name" "$thumbnail" -n "vips-resize $name" "$resize")
    result="$OUT/photo.${parts[1],,}"
    # compare prints the metric on stderr and exits with 1 when the images differ.
    psnr=$("$COMPARE" -metric PSNR "$result" "$WHOLE/photo.${parts[1],,}" null: 2>&1 || true)
    # vips resize makes exactly the procedure's size, so it compares too.
    peer=$("$COMPARE" -metric PSNR "$OUT/r.${parts[1],,}" "$WHOLE/photo.${parts[1],,}" null: 2>&1 || true)
    echo "$name $psnr $peer" >>"$WORK/psnr.txt"
done

echo "Timing ($RUNS runs each, ImageMagick: $("$MAGICK" -version | head -1 | cut -d' ' -f2-3)," \
     "$(vips --version))..."
hyperfine --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" "${args[@]}" >/dev/null

echo "Peak memory of the procedure (/usr/bin/time -v)..."
for job in "${JOBS[@]}"; do
    IFS='|' read -r name ours _ <<<"$job"
    read -r -a parts <<<"$ours"
    /usr/bin/time -v "$DRIVER" "${parts[@]}" "$OUT" 2>&1 \
        | awk -v name="$name" '/Maximum resident set size/ { print name, $NF }'
done >"$WORK/memory.txt"

python3 - "$WORK/times.json" "$WORK/memory.txt" "$WORK/psnr.txt" "$PHOTO_W" "$PHOTO_H" <<'EOF'
import json, sys

results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
memory = dict(line.split() for line in open(sys.argv[2]))
psnr = dict(line.split(maxsplit=1) for line in open(sys.argv[3]))
decoded_photo_mib = int(sys.argv[4]) * int(sys.argv[5]) * 3 / 2**20

def seconds(tool, name):
    return results.get(f"{tool} {name}")

def cell(value, fmt):
    return format(value, fmt) if value is not None else "-"

print("Medians in seconds; ratios are the procedure's time over the peer's.")
print(f"{'job':<16}{'quarbo':>8}{'whole':>8}{'magick':>8}{'vthumb':>8}{'vresize':>8}"
      f"{'/whole':>8}{'/magick':>8}{'/vthumb':>8}{'/vresize':>9}{'PSNR dB':>9}{'vresize dB':>11}{'peak MiB':>10}")
missed = []
for name in memory:
    ours = seconds("quarbo", name)
    peers = [seconds(tool, name) for tool in ("whole", "magick", "vipsthumbnail", "vips-resize")]
    ratios = [ours / peer if peer else None for peer in peers]
    value, peer_psnr = psnr[name].split()[:2] if name in psnr else (None, None)
    print(f"{name:<16}{ours:>8.3f}" + "".join(f"{cell(p, '.3f'):>8}" for p in peers)
          + f"{cell(ratios[0], '.2f'):>8}{cell(ratios[1], '.2f'):>8}{cell(ratios[2], '.2f'):>8}"
          + f"{cell(ratios[3], '.2f'):>9}{value or '-':>9}{peer_psnr or '-':>11}"
          + f"{int(memory[name]) / 1024:>10.1f}")
    if ratios[1] > 0.7:
        missed.append(f"{name}: {ratios[1]:.2f} of ImageMagick's time (target: at most 0.7)")
    if name.startswith("photo-jpg-"):
        for tool, ratio in (("vipsthumbnail", ratios[2]), ("vips resize", ratios[3])):
            if ratio > 1.0:
                missed.append(f"{name}: {ratio:.2f} of {tool}'s time (target: at most 1.0)")
    if value is not None and value != "inf" and float(value) < 45:
        missed.append(f"{name}: PSNR {value} dB against the whole decode (target: at least 45)")
peak = int(memory["photo-png-2000"]) / 1024
print(f"photo-png-2000 peak / decoded 24-bit photo ({decoded_photo_mib:.1f} MiB): "
      f"{peak / decoded_photo_mib:.3f} (target: below 1.5)")
print("Targets missed:" if missed else "Every target met.")
for line in missed:
    print("  " + line)
EOF
