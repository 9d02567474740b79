#!/usr/bin/env bash
# Times the image conversion on real camera photos against ImageMagick and
# libvips doing the same jobs in the same run, at two core counts, measures
# peak memory, and scores each result against a float reference.
#
#   scripts/bench-image.sh            (RUNS=5 PINS="2 all" BUILD_DIR=build/bench by default)
#   PHOTO_SOURCE=camera.jpg scripts/bench-image.sh
#   ONLY='prog-|png6000|heic' RUNS=9 scripts/bench-image.sh
#                                     (only the jobs whose names match, without
#                                     the whole decode, the scaling, WebP and
#                                     quality tables)
#   PINS="1 2 all" scripts/bench-image.sh   (the core counts, see bench-cores.sh)
#
# Sources: a large progressive photo at quality 100 (Debian's mate-backgrounds
# Elephants_5640x3172.jpg, 17.9 megapixels, or PHOTO_SOURCE); the same photo
# re-encoded as a camera writes it (baseline, quality 92, 4:2:0); that one at
# 4 megapixels; that one again stored on its side with EXIF orientation 6, as
# a phone stores a portrait; the camera photo with a Display P3 colour profile
# (its pixels untouched), against which the profile's cost shows; a
# 4-megapixel RGBA PNG; a 6000 x 4000 PNG of the photo, as an editor saves
# one; and the progressive photo as a HEIC made with heif-enc, whose peers are
# heif-convert followed by ImageMagick, and vipsthumbnail (libvips reads HEIC
# through libheif).
#
# Every command runs pinned with taskset, first to two cores, then to every
# core, the peers under the same pinning as the program; the program's
# drivers give their conversion the cores of the pinning. For each pinning it
# prints the medians of RUNS interleaved rounds (every command of every
# pinning once per round, after one warm-up round, so that load from
# elsewhere on the machine slows all of them alike), the ratios ours / peer
# (below 1.0 means ours is faster) and peak memory. "worker" is the whole
# process as the program runs it: a fresh worker, locked down, handed its two
# files, its wall time from the request to the outcome, its own CPU time and
# peak memory. "in-proc" is the same conversion in the driver's own process.
# "whole" is a whole decode with libjpeg's fast DCT, the same Lanczos filter
# and the default writer flags: the procedure's way before photos were read
# differently. The progressive photo's decode floor is libjpeg-turbo alone
# decoding it (djpeg, at full size and at half size).
#
# The peers' commands are as a user types them: `convert in.jpg -filter
# Lanczos -resize 2000x out.jpg`, `vipsthumbnail in.jpg -s 2000 -o out.jpg`
# (with -s 2000x for a portrait, whose bounding box would otherwise be its
# height), each with its own default quality.
#
# The quality table scales the three JPEGs by 2, 2.8, 4, 5.6, 8 and 8.8 into
# PNG and gives the PSNR of each result against a reference made by a float
# DCT decode and a Lanczos3 resize at 16 bits per channel (ImageMagick Q16),
# for the procedure, the whole decode and vipsthumbnail.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
BUILD_DIR=${BUILD_DIR:-build/bench}
scripts/install-deps.sh imagemagick libvips-tools libimage-exiftool-perl libheif-examples libjpeg-turbo-progs \
    python3 util-linux
# shellcheck source=scripts/bench-photos.sh
. scripts/bench-photos.sh
# shellcheck source=scripts/bench-cores.sh
. scripts/bench-cores.sh
# The program starts its workers with glibc asked to back large allocations
# by huge pages (common/WorkerProcessPosix.cpp); the driver is started alike.
DRIVER="env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 $(build_image_driver)"
cmake --build "$BUILD_DIR" --target convertitore-quarbo-worker --parallel 2 >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK" "$BUILD_DIR/Conversioni"' EXIT
OUT=$WORK/out
WHOLE=$WORK/whole
mkdir -p "$OUT" "$WHOLE"

echo "Making the sources..."
make_camera_photos "$WORK"
PROG=$WORK/prog.jpg
BASE=$WORK/base.jpg
MP4=$WORK/mp4.jpg
SIDE=$WORK/side.jpg
RGBA=$WORK/rgba.png
cp "$BASE" "$SIDE"
exiftool -q -overwrite_original -n -Orientation=6 "$SIDE"
P3=$WORK/p3.jpg
cp "$BASE" "$P3"
exiftool -q -overwrite_original "-ICC_Profile<=tests/fixtures/display-p3.icc" "$P3"
# 2000 x 2000 with an alpha that falls from opaque at the centre to clear.
"$MAGICK" -size 2000x2000 plasma:fractal \( -size 2000x2000 radial-gradient:white-black \) \
    -alpha off -compose CopyOpacity -composite "PNG32:$RGBA"
PNG6000=$WORK/png6000.png
"$MAGICK" "$BASE" -resize '6000x4000!' "$PNG6000"
HEIC=$WORK/heic.heic
heif-enc -q 90 "$PROG" -o "$HEIC" >/dev/null
for f in "$PROG" "$BASE" "$MP4" "$PNG6000" "$HEIC"; do
    identify -format '%f: %wx%h, %[interlace] interlace, %b\n' "$f" 2>/dev/null | head -1
done

# name | our source, label, width | ImageMagick's command | vipsthumbnail's (photo jobs)
JOBS=()
add_photo_job() {
    local name=$1 source=$2 format=$3 width=$4 bounds=$4 orient=""
    if [[ $name == side-* || $name == upright-* ]]; then
        bounds=${width}x
        [[ $name == upright-* ]] || orient="-auto-orient "
    fi
    JOBS+=("$name|$source ${format^^} $width|$MAGICK $source $orient-filter Lanczos -resize ${width}x $OUT/m.$format|vipsthumbnail $source -s $bounds -o $OUT/t.$format")
}
for kind in prog base; do
    source=$WORK/$kind.jpg
    add_photo_job "$kind-jpg-2000" "$source" jpg 2000
    add_photo_job "$kind-jpg-640" "$source" jpg 640
    add_photo_job "$kind-png-2000" "$source" png 2000
done
add_photo_job "prog-webp-2000" "$PROG" webp 2000
add_photo_job "p3-jpg-2000" "$P3" jpg 2000
add_photo_job "mp4-jpg-640" "$MP4" jpg 640
add_photo_job "mp4-png-1000" "$MP4" png 1000
add_photo_job "mp4-webp-2000" "$MP4" webp 2000
# Stored on its side: the typed width is the upright width.
add_photo_job "side-jpg-2000" "$SIDE" jpg 2000
add_photo_job "side-png-2000" "$SIDE" png 2000
# The upright twins of the two jobs above: the base photo turned by ImageMagick.
UPRIGHT=$WORK/upright.jpg
"$MAGICK" "$BASE" -rotate 90 -interlace none -sampling-factor 2x2 -quality 92 "$UPRIGHT"
add_photo_job "upright-jpg-2000" "$UPRIGHT" jpg 2000
add_photo_job "upright-png-2000" "$UPRIGHT" png 2000
add_photo_job "png6000-jpg-2000" "$PNG6000" jpg 2000
JOBS+=(
    "rgba-png-1000|$RGBA PNG 1000|$MAGICK $RGBA -filter Lanczos -resize 1000x $OUT/m.png|"
    "rgba-jpg-1000|$RGBA JPG 1000|$MAGICK $RGBA -background white -alpha remove -filter Lanczos -resize 1000x $OUT/m.jpg|"
)
# ImageMagick reads no HEIC here: its peer is the usual two-step route,
# heif-convert decoding to a JPEG at quality 100, then ImageMagick scaling that.
cat >"$WORK/heif-magick.sh" <<SCRIPT
#!/bin/sh
heif-convert -q 100 "\$1" "$WORK/decoded.jpg" >/dev/null && exec "$MAGICK" "$WORK/decoded.jpg" -filter Lanczos -resize "\$2x" "\$3"
SCRIPT
chmod +x "$WORK/heif-magick.sh"
JOBS+=("heic-jpg-2000|$HEIC JPG 2000|$WORK/heif-magick.sh $HEIC 2000 $OUT/m.jpg|vipsthumbnail $HEIC -s 2000 -o $OUT/t.jpg")

if [ -n "${ONLY:-}" ]; then
    kept=()
    for job in "${JOBS[@]}"; do
        if [[ ${job%%|*} =~ $ONLY ]]; then kept+=("$job"); fi
    done
    JOBS=("${kept[@]}")
fi

# One list for the timer: each command under each pinning.
args=()
add_command() { # <name> <kind> <command>
    local i
    for i in "${!PIN_CPUS[@]}"; do
        args+=("${PIN_NAMES[$i]}: $1" "${PIN_CPUS[$i]}" "$2" "" "$3")
    done
}
floor=""
for job in "${JOBS[@]}"; do
    IFS='|' read -r name ours theirs thumbnail <<<"$job"
    read -r -a parts <<<"$ours"
    # A failed conversion must not pass for a fast one.
    $DRIVER "${parts[@]}" "$OUT"
    $DRIVER --in-worker "${parts[@]}" >/dev/null
    add_command "worker $name" worker "$DRIVER --in-worker $ours"
    add_command "in-proc $name" process "$DRIVER $ours $OUT"
    add_command "magick $name" process "$theirs"
    [ -n "$thumbnail" ] || continue
    # The whole decode is the JPEG reader's other way; a HEIC or a PNG has only one.
    if [ -z "${ONLY:-}" ] && [[ $name != heic-* && $name != png6000-* ]]; then
        add_command "whole $name" process "$DRIVER --whole-decode $ours $WHOLE"
    fi
    add_command "vipsthumbnail $name" process "$thumbnail"
    [[ $name != prog-* ]] || floor=yes
done
if [ -n "$floor" ]; then
    add_command "djpeg prog" process "djpeg -outfile /dev/null $PROG"
    add_command "djpeg-half prog" process "djpeg -scale 1/2 -outfile /dev/null $PROG"
fi

echo "Timing ($RUNS rounds, ${PIN_NAMES[*]} of the machine's $MACHINE_CORES," \
    "ImageMagick $("$MAGICK" -version | head -1 | cut -d' ' -f3), $(vips --version))..."
python3 scripts/bench-rounds.py "$RUNS" "$WORK/times.json" "${args[@]}"

: >"$WORK/scale.txt"
: >"$WORK/webp.txt"
: >"$WORK/quality.txt"
if [ -z "${ONLY:-}" ]; then
    echo "Scaling the decoded base photo to 2000 wide (ms), on every core, on one core and in one FreeImage call: $($DRIVER --scale-cost "$BASE" 2000)" |
        tee "$WORK/scale.txt"

    echo "WebP sizes, as written and as FreeImage's own writer (method 6) writes the same pixels..."
    for kind in prog base mp4; do
        $DRIVER "$WORK/$kind.jpg" PNG 2000 "$WHOLE"
        echo "$kind $($DRIVER --webp-sizes "$WHOLE/$kind.png" "$WORK/$kind.webp")"
    done >"$WORK/webp.txt"
    cat "$WORK/webp.txt"

    echo "Quality against the float reference..."
    for kind in prog base mp4; do
        source=$WORK/$kind.jpg
        read -r W H < <(identify -format '%w %h\n' "$source")
        for ratio in 2 2.8 4 5.6 8 8.8; do
            w=$(python3 -c "print(int($W / $ratio))")
            h=$(( H * w / W ))
            "$MAGICK" -define jpeg:dct-method=float "$source" -filter Lanczos -resize "${w}x${h}!" -depth 16 "$WORK/ref.png"
            rm -f "$OUT/$kind.png" "$WHOLE/$kind.png"
            $DRIVER "$source" PNG "$w" "$OUT"
            $DRIVER --whole-decode "$source" PNG "$w" "$WHOLE"
            vipsthumbnail "$source" --size "${w}x${h}!" -o "$WORK/thumb.png"
            score() { "$COMPARE" -metric PSNR "$WORK/ref.png" "$1" null: 2>&1 || true; }
            echo "$kind $ratio ${w}x${h} $(score "$OUT/$kind.png") $(score "$WHOLE/$kind.png") $(score "$WORK/thumb.png")"
        done
    done >"$WORK/quality.txt"
fi

printf '%s\n' "${JOBS[@]%%|*}" >"$WORK/jobs.txt"
python3 - "$WORK" "$MACHINE_CORES" "${PIN_NAMES[@]}" <<'EOF'
import json, sys

work, machine, pins = sys.argv[1], sys.argv[2], sys.argv[3:]
measured = json.load(open(f"{work}/times.json"))
jobs = open(f"{work}/jobs.txt").read().split()

def cell(value, fmt):
    return format(value, fmt) if value is not None else "-"

def ratio(a, b):
    return a / b if a is not None and b else None

missed = []
for pin in pins:
    def figure(tool, name, what="wall"):
        entry = measured.get(f"{pin}: {tool} {name}")
        return entry[what] if entry else None

    print()
    print(f"Pinned to {pin} (the machine has {machine}). Medians in seconds; ratios are ours over the peer's;")
    print("/vth cpu is the worker's CPU time over vipsthumbnail's; peak memory in MiB; floor: djpeg alone.")
    print(f"{'job':<18}{'worker':>8}{'in-proc':>8}{'whole':>8}{'magick':>8}{'vthumb':>8}"
          f"{'/vthumb':>8}{'/magick':>8}{'/floor':>8}{'/vthcpu':>8}{'MiB':>6}{'magick':>7}{'vthumb':>7}")
    floor = figure("djpeg", "prog")
    for name in jobs:
        ours = figure("worker", name)
        row = [ours] + [figure(tool, name) for tool in ("in-proc", "whole", "magick", "vipsthumbnail")]
        thumb, magick = row[4], row[3]
        ratios = [ratio(ours, thumb), ratio(ours, magick), ratio(ours, floor) if name.startswith("prog-") else None,
                  ratio(figure("worker", name, "cpu"), figure("vipsthumbnail", name, "cpu"))]
        peaks = [figure(tool, name, "peak") for tool in ("worker", "magick", "vipsthumbnail")]
        print(f"{name:<18}" + "".join(f"{cell(v, '.3f'):>8}" for v in row)
              + "".join(f"{cell(r, '.2f'):>8}" for r in ratios)
              + f"{cell(peaks[0], '.0f'):>6}" + "".join(f"{cell(p, '.0f'):>7}" for p in peaks[1:]))
        if ratios[0] is not None and name.split("-")[0] in ("prog", "base", "png6000", "heic", "p3", "mp4", "side", "upright"):
            limit = 1.0 if name.startswith("prog-") else 0.9
            if ratios[0] > limit:
                missed.append(f"{pin}, {name}: {ratios[0]:.2f} of vipsthumbnail's time (target: at most {limit})")
        if ratios[2] is not None and ratios[2] > 1.1:
            missed.append(f"{pin}, {name}: {ratios[2]:.2f} of the decode floor (target: at most 1.1)")
        if peaks[2] is not None and peaks[0] > peaks[2]:
            missed.append(f"{pin}, {name}: peak memory {peaks[0]:.0f} MiB, vipsthumbnail {peaks[2]:.0f} (target: at most)")
    if floor is not None:
        print(f"decode floor of the progressive photo: djpeg {floor:.3f} s, at half size "
              f"{figure('djpeg-half', 'prog'):.3f} s")
    for fmt in ("jpg", "png"):
        side, upright = figure("worker", f"side-{fmt}-2000"), figure("worker", f"upright-{fmt}-2000")
        if side and upright:
            print(f"orientation 6 / upright, {fmt} 2000: {side / upright:.3f} ({side - upright:+.3f} s)")
    profiled, plain = figure("in-proc", "p3-jpg-2000"), figure("in-proc", "base-jpg-2000")
    if profiled and plain:
        print(f"Display P3 profile / none, jpg 2000, in-proc: {profiled / plain:.3f} ({profiled - plain:+.3f} s)")
        if profiled / plain > 1.02:
            missed.append(f"{pin}: the colour profile adds {100 * (profiled / plain - 1):.1f} % to the photo "
                          "to JPG 2000 (target: under 2 %)")

print()
print(open(f"{work}/scale.txt").read().strip())
for line in open(f"{work}/webp.txt"):
    kind, ours, freeimage = line.split()
    print(f"WebP 2000 of {kind}: {int(ours)} bytes, {int(ours) / int(freeimage):.3f} of FreeImage's method 6 ({freeimage})")

quality = open(f"{work}/quality.txt").read().split("\n")
if quality[0]:
    print()
    print("PSNR in dB against the float reference (PNG results).")
    print(f"{'photo':<6}{'ratio':>6}{'size':>11}{'quarbo':>9}{'whole':>9}{'vthumb':>9}")
for line in filter(None, quality):
    kind, scale, size, ours, whole, thumb = line.split()[:6]
    print(f"{kind:<6}{scale:>6}{size:>11}{ours:>9}{whole:>9}{thumb:>9}")
    if float(ours) < float(whole) or float(ours) < float(thumb):
        missed.append(f"{kind} at {scale}: {ours} dB, below the whole decode ({whole}) or vipsthumbnail ({thumb})")
    if float(ours) < 55:
        missed.append(f"{kind} at {scale}: {ours} dB (target: at least 55)")

print("Targets missed:" if missed else "Every target met.")
for line in missed:
    print("  " + line)
EOF
