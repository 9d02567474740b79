#!/usr/bin/env bash
# Times the image conversion procedure on real camera photos against
# ImageMagick and libvips doing the same jobs in the same run, measures peak
# memory, and scores each result against a float reference.
#
#   scripts/bench-image.sh            (RUNS=5 BUILD_DIR=build/bench by default)
#   PHOTO_SOURCE=camera.jpg scripts/bench-image.sh
#   ONLY='base-jpg-2000|p3-jpg|heic' RUNS=9 scripts/bench-image.sh
#                                     (only the jobs whose names match, without
#                                     the scaling, WebP and quality tables)
#
# Sources: a large progressive photo at quality 100 (Debian's mate-backgrounds
# Elephants_5640x3172.jpg, 17.9 megapixels, or PHOTO_SOURCE); the same photo
# re-encoded as a camera writes it (baseline, quality 92, 4:2:0); that one at
# 4 megapixels; that one again stored on its side with EXIF orientation 6, as
# a phone stores a portrait; the camera photo with a Display P3 colour profile
# (its pixels untouched), against which the profile's cost shows; a
# 4-megapixel RGBA PNG; and a 12-megapixel HEIC
# photo made from the base one with heif-enc, as a phone stores a photo, whose
# peers are heif-convert followed by ImageMagick, and vipsthumbnail (libvips
# reads HEIC through libheif).
#
# For each job it prints the medians of RUNS interleaved rounds (every command
# once per round, after one warm-up round, so that load from elsewhere on the
# machine slows all of them alike),
# the ratios procedure / peer (below 1.0 means the procedure is faster) and
# peak memory. "whole" is a whole decode with libjpeg's fast DCT, the same
# Lanczos filter and the default writer flags: the procedure's way before
# photos were read differently.
#
# The quality table scales the three JPEGs by 2, 2.8, 4, 5.6, 8 and 8.8 into
# PNG and gives the PSNR of each result against a reference made by a float
# DCT decode and a Lanczos3 resize at 16 bits per channel (ImageMagick Q16),
# for the procedure, the whole decode and vipsthumbnail.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
BUILD_DIR=${BUILD_DIR:-build/bench}
for tool in python3 /usr/bin/time vips vipsthumbnail exiftool heif-enc heif-convert; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
# shellcheck source=scripts/bench-photos.sh
. scripts/bench-photos.sh
# The program starts its workers with glibc asked to back large allocations
# by huge pages (common/WorkerProcessPosix.cpp); the driver is started alike.
DRIVER="env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 $(build_image_driver)"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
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
for f in "$PROG" "$BASE" "$MP4"; do
    identify -format '%f: %wx%h, %[interlace] interlace, quality %Q, %b\n' "$f"
done

# name | procedure's source, label, width | ImageMagick's arguments | vipsthumbnail's (photo jobs)
JOBS=()
add_photo_job() {
    local name=$1 source=$2 format=$3 width=$4
    local label=${format^^} save="$OUT/m.$format" vipsopt=""
    if [ "$format" != png ]; then
        save="-quality 75 $save"
        vipsopt="[Q=75]"
    fi
    JOBS+=("$name|$source $label $width|$MAGICK $source -auto-orient -filter Lanczos -resize ${width}x $save|vipsthumbnail $source --size ${width}x -o $OUT/t.$format$vipsopt")
}
for kind in prog base; do
    source=$WORK/$kind.jpg
    add_photo_job "$kind-jpg-2000" "$source" jpg 2000
    add_photo_job "$kind-jpg-640" "$source" jpg 640
    add_photo_job "$kind-png-2000" "$source" png 2000
done
add_photo_job "p3-jpg-2000" "$P3" jpg 2000
add_photo_job "mp4-jpg-640" "$MP4" jpg 640
add_photo_job "mp4-png-1000" "$MP4" png 1000
add_photo_job "prog-webp-2000" "$PROG" webp 2000
add_photo_job "mp4-webp-2000" "$MP4" webp 2000
# Stored on its side: the typed width is the upright width.
add_photo_job "side-jpg-2000" "$SIDE" jpg 2000
add_photo_job "side-png-2000" "$SIDE" png 2000
# The upright twins of the two jobs above: the base photo turned by ImageMagick.
UPRIGHT=$WORK/upright.jpg
"$MAGICK" "$BASE" -rotate 90 -interlace none -sampling-factor 2x2 -quality 92 "$UPRIGHT"
add_photo_job "upright-jpg-2000" "$UPRIGHT" jpg 2000
add_photo_job "upright-png-2000" "$UPRIGHT" png 2000
JOBS+=(
    "rgba-png-1000|$RGBA PNG 1000|$MAGICK $RGBA -filter Lanczos -resize 1000x $OUT/m.png|"
    "rgba-jpg-1000|$RGBA JPG 1000|$MAGICK $RGBA -background white -alpha remove -filter Lanczos -resize 1000x -quality 75 $OUT/m.jpg|"
)
# A phone photo: 4000 x 3000, HEIC. Its ImageMagick peer is the usual two-step
# route: heif-convert decodes it to a JPEG at quality 100, ImageMagick scales that.
HEIC=$WORK/phone.heic
"$MAGICK" "$BASE" -resize 4000x3000! "$WORK/phone.png"
heif-enc -q 90 "$WORK/phone.png" -o "$HEIC" >/dev/null
cat >"$WORK/heif-magick.sh" <<SCRIPT
#!/bin/sh
heif-convert -q 100 "\$1" "$WORK/decoded.jpg" >/dev/null && exec "$MAGICK" "$WORK/decoded.jpg" -filter Lanczos -resize "\$2x" -quality 75 "\$3"
SCRIPT
chmod +x "$WORK/heif-magick.sh"
add_photo_job "heic-jpg-2000" "$HEIC" jpg 2000
JOBS[-1]="heic-jpg-2000|$HEIC JPG 2000|$WORK/heif-magick.sh $HEIC 2000 $OUT/m.jpg|vipsthumbnail $HEIC --size 2000x -o $OUT/t.jpg[Q=75]"

if [ -n "${ONLY:-}" ]; then
    kept=()
    for job in "${JOBS[@]}"; do
        if [[ ${job%%|*} =~ $ONLY ]]; then kept+=("$job"); fi
    done
    JOBS=("${kept[@]}")
fi

args=()
for job in "${JOBS[@]}"; do
    IFS='|' read -r name ours theirs thumbnail <<<"$job"
    read -r -a parts <<<"$ours"
    # A failed conversion must not pass for a fast one.
    $DRIVER "${parts[@]}" "$OUT"
    args+=(-n "quarbo $name" "$DRIVER $ours $OUT" -n "magick $name" "$theirs")
    [ -n "$thumbnail" ] || continue
    # The whole decode is the JPEG reader's other way; a HEIC has only one.
    [[ $name == heic-* ]] || args+=(-n "whole $name" "$DRIVER --whole-decode $ours $WHOLE")
    args+=(-n "vipsthumbnail $name" "$thumbnail")
done

echo "Timing ($RUNS rounds, ImageMagick $("$MAGICK" -version | head -1 | cut -d' ' -f3), $(vips --version))..."
python3 - "$RUNS" "$WORK/times.json" "${args[@]}" <<'TIMER'
import json, resource, shlex, statistics, subprocess, sys, time

def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime

runs, output, rest = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
commands = [(rest[i + 1], rest[i + 2]) for i in range(0, len(rest), 3)]
times = {name: [] for name, _ in commands}
cpu = {name: [] for name, _ in commands}
for round in range(runs + 1):
    for name, command in commands:
        start, start_cpu = time.perf_counter(), cpu_of_children()
        subprocess.run(shlex.split(command), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if round:
            times[name].append(time.perf_counter() - start)
            cpu[name].append(cpu_of_children() - start_cpu)
json.dump({"results": [{"command": name, "median": statistics.median(times[name]),
                        "cpu": statistics.median(cpu[name])} for name in times]},
          open(output, "w"))
TIMER

echo "Peak memory (/usr/bin/time -v)..."
for job in "${JOBS[@]}"; do
    IFS='|' read -r name ours theirs thumbnail <<<"$job"
    peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident set size/ { print $NF }'; }
    read -r -a parts <<<"$ours"
    # shellcheck disable=SC2086 # the driver's command is its environment and path
    line="$name $(peak $DRIVER "${parts[@]}" "$OUT")"
    # shellcheck disable=SC2086
    line="$line $(peak $theirs)"
    # shellcheck disable=SC2086
    [ -z "$thumbnail" ] || line="$line $(peak $thumbnail)"
    echo "$line"
done >"$WORK/memory.txt"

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

python3 - "$WORK/times.json" "$WORK/memory.txt" "$WORK/quality.txt" <<'EOF'
import json, sys

measured = json.load(open(sys.argv[1]))["results"]
results = {r["command"]: r["median"] for r in measured}
cpu = {r["command"]: r["cpu"] for r in measured}
memory = {line.split()[0]: [int(v) / 1024 for v in line.split()[1:]] for line in open(sys.argv[2])}

def seconds(tool, name):
    return results.get(f"{tool} {name}")

def cell(value, fmt):
    return format(value, fmt) if value is not None else "-"

missed = []
print("Medians in seconds; ratios are the procedure's time over the peer's; peak memory in MiB.")
print("CPU is user and system time of the process and its threads; /vth cpu is ours over vipsthumbnail's.")
print(f"{'job':<18}{'quarbo':>8}{'whole':>8}{'magick':>8}{'vthumb':>8}"
      f"{'/whole':>8}{'/magick':>8}{'/vthumb':>8}{'/vthcpu':>8}{'MiB':>8}{'magick':>8}{'vthumb':>8}")
for name, peaks in memory.items():
    ours = seconds("quarbo", name)
    peers = [seconds(tool, name) for tool in ("whole", "magick", "vipsthumbnail")]
    ratios = [ours / peer if peer else None for peer in peers]
    thumb_cpu = cpu.get(f"vipsthumbnail {name}")
    cpu_ratio = cpu[f"quarbo {name}"] / thumb_cpu if thumb_cpu else None
    peaks = peaks + [None] * (3 - len(peaks))
    print(f"{name:<18}{ours:>8.3f}" + "".join(f"{cell(p, '.3f'):>8}" for p in peers)
          + "".join(f"{cell(r, '.2f'):>8}" for r in ratios) + f"{cell(cpu_ratio, '.2f'):>8}"
          + "".join(f"{cell(p, '.0f'):>8}" for p in peaks))
    kind, fmt, width = name.split("-")
    if ratios[2] is not None and ratios[2] > 0.9:
        missed.append(f"{name}: {ratios[2]:.2f} of vipsthumbnail's time (target: at most 0.9)")
    if cpu_ratio is not None and cpu_ratio > 1.0:
        missed.append(f"{name}: {cpu_ratio:.2f} of vipsthumbnail's CPU time (target: at most 1.0)")
    if fmt == "webp" and ratios[1] > 0.8:
        missed.append(f"{name}: {ratios[1]:.2f} of ImageMagick's time (target: at most 0.8)")
    if kind in ("prog", "base", "mp4", "side", "upright") and peaks[2] is not None and peaks[0] > peaks[2]:
        missed.append(f"{name}: peak memory {peaks[0]:.0f} MiB, vipsthumbnail {peaks[2]:.0f} (target: at most)")

for fmt in ("jpg", "png"):
    side, upright = seconds("quarbo", f"side-{fmt}-2000"), seconds("quarbo", f"upright-{fmt}-2000")
    if side and upright:
        print(f"orientation 6 / upright, {fmt} 2000: {side / upright:.3f} ({side - upright:+.3f} s)")
profiled, plain = seconds("quarbo", "p3-jpg-2000"), seconds("quarbo", "base-jpg-2000")
if profiled and plain:
    print(f"Display P3 profile / none, jpg 2000: {profiled / plain:.3f} ({profiled - plain:+.3f} s)")
    if profiled / plain > 1.02:
        missed.append(f"the colour profile adds {100 * (profiled / plain - 1):.1f} % to the photo to JPG 2000 "
                      "(target: under 2 %)")
print(open(sys.argv[2].replace("memory.txt", "scale.txt")).read().strip())
for line in open(sys.argv[2].replace("memory.txt", "webp.txt")):
    kind, ours, freeimage = line.split()
    print(f"WebP 2000 of {kind}: {int(ours)} bytes, {int(ours) / int(freeimage):.3f} of FreeImage's method 6 ({freeimage})")

print()
print("PSNR in dB against the float reference (PNG results).")
print(f"{'photo':<6}{'ratio':>6}{'size':>11}{'quarbo':>9}{'whole':>9}{'vthumb':>9}")
for line in open(sys.argv[3]):
    kind, ratio, size, ours, whole, thumb = line.split()[:6]
    print(f"{kind:<6}{ratio:>6}{size:>11}{ours:>9}{whole:>9}{thumb:>9}")
    if float(ours) < float(whole) or float(ours) < float(thumb):
        missed.append(f"{kind} at {ratio}: {ours} dB, below the whole decode ({whole}) or vipsthumbnail ({thumb})")

print("Targets missed:" if missed else "Every target met.")
for line in missed:
    print("  " + line)
EOF
