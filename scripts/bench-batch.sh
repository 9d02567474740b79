#!/usr/bin/env bash
# Times batches converted the way the dialogs convert several files (one
# worker per file, one per core at a time, through their own pool) against
# peers running as many processes at once as the program runs workers, at
# two core counts (see bench-cores.sh), each pinning holding the program and
# its peers alike:
# - FILES camera-size photos (6000 x 4000 JPEGs) to "JPG" and "PNG" at width
#   2000, against N ImageMagick processes at once (xargs -P N, N the cores of
#   the pinning), vipsthumbnail given all the files, and N vipsthumbnail
#   processes at once;
# - 200 one-second clips of speech to "MP3", against a shell loop of lame and
#   N lame processes at once.
# Prints medians of interleaved rounds, files per second and the ratios
# ours / peer of the times (below 1.0 means ours is faster).
#
#   scripts/bench-batch.sh            (RUNS=3 SOUNDS=200 PINS="2 all" BUILD_DIR=build/bench by default;
#                                     FILES twice the machine's cores, at least 20)
#   ONLY=sounds scripts/bench-batch.sh   (only the batches whose names match: jpg, png, sounds)
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-3}
SOUNDS=${SOUNDS:-200}
BUILD_DIR=${BUILD_DIR:-build/bench}
ONLY=${ONLY:-.}
scripts/install-deps.sh imagemagick libvips-tools lame sox espeak-ng python3 util-linux
# shellcheck source=scripts/bench-photos.sh
. scripts/bench-photos.sh
# shellcheck source=scripts/bench-cores.sh
. scripts/bench-cores.sh
# Two whole rounds of workers on every core: with fewer files than that, the
# last workers run alone and the batch measures its tail.
FILES=${FILES:-$(( MACHINE_CORES * 2 > 20 ? MACHINE_CORES * 2 : 20 ))}

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD_DIR" --target bench_batch_convert --parallel 2 >/dev/null
DRIVER=$(realpath "$BUILD_DIR/bench_batch_convert")

WORK=$(mktemp -d)
trap 'rm -rf "$WORK" "$BUILD_DIR/Conversioni"' EXIT
mkdir -p "$WORK/photos" "$WORK/out" "$WORK/sounds"

if [[ jpg =~ $ONLY || png =~ $ONLY ]]; then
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
fi
if [[ sounds =~ $ONLY ]]; then
    echo "Making $SOUNDS one-second clips of speech (espeak-ng)..."
    text="Promemoria per domani: chiamare il fornitore alle nove, poi la riunione sul bilancio."
    # About six seconds a line: enough speech for a different second in every clip.
    for _ in $(seq $(( SOUNDS / 5 + 1 ))); do echo "$text"; done >"$WORK/speech.txt"
    espeak-ng -v it -s 150 -f "$WORK/speech.txt" -w "$WORK/speech-raw.wav"
    sox "$WORK/speech-raw.wav" -r 44100 -c 1 -b 16 "$WORK/speech.wav"
    for i in $(seq -w 1 "$SOUNDS"); do
        sox "$WORK/speech.wav" "$WORK/sounds/voce$i.wav" trim "$(( 10#$i - 1 ))" 1
    done
    [ "$(soxi -D "$WORK/sounds/voce$SOUNDS.wav")" = 1.000000 ] || { echo "the speech ran short" >&2; exit 1; }
fi

# name | files | files per round | command, with N for the cores of the pinning
BATCHES=()
for format in jpg png; do
    label=${format^^}
    photos="$WORK/photos/*.jpg"
    one="$MAGICK {} -filter Lanczos -resize 2000x $WORK/out/\$(basename {} .jpg).$format"
    BATCHES+=(
        "$format|ours|$DRIVER $label 2000 $photos"
        "$format|ImageMagick, N at once|printf '%s\n' $photos | xargs -P N -I{} sh -c '$one'"
        "$format|vipsthumbnail, all files|vipsthumbnail $photos -s 2000 -o $WORK/out/%s.$format"
        "$format|vipsthumbnail, N at once|printf '%s\n' $photos | xargs -P N -n 1 vipsthumbnail -s 2000 -o '$WORK/out/%s.$format'"
    )
done
BATCHES+=(
    "sounds|ours|$DRIVER --sounds MP3 $WORK/sounds/*.wav"
    "sounds|lame, one after another|cd $WORK/sounds && for f in *.wav; do lame --quiet \"\$f\"; done"
    "sounds|lame, N at once|cd $WORK/sounds && printf '%s\n' *.wav | xargs -P N -n 1 lame --quiet"
)

args=()
for batch in "${BATCHES[@]}"; do
    IFS='|' read -r name way command <<<"$batch"
    [[ $name =~ $ONLY ]] || continue
    for i in "${!PIN_CPUS[@]}"; do
        args+=("${PIN_NAMES[$i]}|$name|$way" "${PIN_CPUS[$i]}" process "" "${command//-P N/-P ${PIN_COUNTS[$i]}}")
    done
done

echo "Timing ($RUNS rounds, ${PIN_NAMES[*]} of the machine's $MACHINE_CORES)..."
python3 scripts/bench-rounds.py "$RUNS" "$WORK/times.json" "${args[@]}"
python3 - "$WORK/times.json" "$FILES" "$SOUNDS" "$MACHINE_CORES" <<'PY'
import json, sys

measured = json.load(open(sys.argv[1]))
files = {"jpg": int(sys.argv[2]), "png": int(sys.argv[2]), "sounds": int(sys.argv[3])}
what = {"jpg": "photos of 6000 x 4000 to JPG 2000", "png": "photos of 6000 x 4000 to PNG 2000",
        "sounds": "one-second clips of speech to MP3"}
missed = []
rows = {}
for key, figures in measured.items():
    pin, name, way = key.split("|")
    rows.setdefault((pin, name), {})[way] = figures["wall"]
for (pin, name), ways in rows.items():
    count = files[name]
    print(f"\n{count} {what[name]}, pinned to {pin} (the machine has {sys.argv[4]}), medians:")
    ours = ways["ours"]
    for way, seconds in ways.items():
        ratio = "" if way == "ours" else f"   ours / this = {ours / seconds:.2f}"
        print(f"  {way:28s} {seconds:7.2f} s {count / seconds:7.1f} files/s{ratio}")
    thumbs = ways.get("vipsthumbnail, N at once")
    if thumbs and thumbs / ours < 1.5:
        missed.append(f"{pin}, {name}: {thumbs / ours:.2f} times the photos per second of as many vipsthumbnail "
                      "processes as cores (target: at least 1.5)")
    loop = ways.get("lame, one after another")
    if loop and ours / loop > 1.5:
        missed.append(f"{pin}, sounds: {ours / loop:.2f} of a shell loop of lame (target: at most 1.5)")
print("\nTargets missed:" if missed else "\nEvery target met.")
for line in missed:
    print("  " + line)
PY
