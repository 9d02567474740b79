#!/usr/bin/env bash
# Measures what decoding a JPEG at libjpeg's reduced sizes costs in quality:
# for each photo and each shrinking ratio, the PSNR against a float reference
# of the result made from a decode at 1/1, 1/2, 1/4 and 1/8 (accurate DCT,
# then the program's Lanczos filter), wherever that decode is still larger
# than the result. The rule for when the procedure may decode at a reduced
# size comes from this table.
#
#   scripts/bench-reduced-decode.sh       (BUILD_DIR=build/bench by default)
#
# Photos: the large progressive photo of scripts/bench-image.sh (PHOTO_SOURCE
# or Debian's mate-backgrounds Elephants_5640x3172.jpg), its baseline quality
# 92 re-encode, that at 4 megapixels, and the baseline one with strong sensor
# grain added, as a dim indoor shot at a high ISO looks. The reference is a
# float DCT decode and a Lanczos3 resize at 16 bits per channel (ImageMagick
# Q16), as in scripts/bench-image.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build/bench}
RATIOS=${RATIOS:-"2 2.8 4 5.6 8 11.3 16 22.6 32"}
for tool in python3 identify; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
# shellcheck source=scripts/bench-photos.sh
. scripts/bench-photos.sh
DRIVER=$(build_image_driver)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

make_camera_photos "$WORK"
"$MAGICK" "$WORK/base.jpg" -seed 7 -attenuate 0.6 +noise Gaussian -interlace none -sampling-factor 2x2 \
    -quality 92 "$WORK/noisy.jpg"

score() { "$COMPARE" -metric PSNR "$WORK/ref.png" "$1" null: 2>&1 || true; }
echo "photo ratio size decode margin PSNR"
for kind in prog base mp4 noisy; do
    source=$WORK/$kind.jpg
    read -r W H < <(identify -format '%w %h\n' "$source")
    for ratio in $RATIOS; do
        w=$(python3 -c "print(int($W / $ratio))")
        h=$(( H * w / W ))
        "$MAGICK" -define jpeg:dct-method=float "$source" -filter Lanczos -resize "${w}x${h}!" -depth 16 "$WORK/ref.png"
        for k in 1 2 4 8; do
            # A decode no larger than the result leaves the filter nothing to do.
            python3 -c "import sys; sys.exit(0 if $ratio > $k else 1)" || continue
            "$DRIVER" --decode-scale "$k" "$source" "$w" "$WORK/out.png"
            echo "$kind $ratio ${w}x${h} 1/$k $(python3 -c "print(round($ratio / $k, 2))") $(score "$WORK/out.png")"
        done
    done
done
