#!/usr/bin/env bash
# Times the audio conversion against a peer at matched settings, in one run on
# one machine, and measures the conversion's peak memory for a 10-minute and a
# 60-minute source. Prints medians, the ratio conversion/peer (below 1 means
# faster than the peer) and the peak resident set sizes. The peer is ffmpeg,
# and for a 96 kHz source to MP3 sox's resampler piped into lame.
#
#   scripts/bench-audio.sh            # 5 timed runs per command
#   RUNS=9 scripts/bench-audio.sh
#   ONLY='96k' RUNS=9 scripts/bench-audio.sh
#                                     # only the conversions whose names match,
#                                     # without the memory and worker tables
#
# It also times the 60-minute source through the program's worker process, as
# the program runs it (with its progress reports), to WAV, and its MP3 to WAV.
#
# Matched settings: libsndfile's default MP3 encoder is LAME VBR quality 4
# (ffmpeg -q:a 4), its Vorbis encoder quality 0.4 (ffmpeg -q:a 4), and its
# WAV target 16-bit PCM (pcm_s16le). The M4A source is AAC at 160 kb/s.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
BUILD_DIR=${QUARBO_BUILD_DIR:-build/bench-audio}

scripts/install-deps.sh sox ffmpeg lame hyperfine time jq bc

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD_DIR" --target bench_audio_convert convertitore-quarbo-worker -j2 >/dev/null
driver=$(realpath "$BUILD_DIR/bench_audio_convert")

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-audio.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out" "$work/peer"

# Music-like source: a four-second phrase of plucked two-note chords with a
# slow tremolo over a bed of quiet pink noise, repeated to the length asked.
make_music() { # <minutes> <output.wav>
    local phrase="$work/phrase.wav" notes=()
    if [ ! -f "$phrase" ]; then
        local i=0
        for step in 0 4 7 12 9 5 2 7 0 3 7 10 8 5 3 -2; do
            notes+=("$work/note$i.wav")
            sox -n -r 44100 -b 16 -c 2 "$work/note$i.wav" \
                synth 0.25 pluck "%$step" pluck "%$((step + 7))" vol 0.7
            i=$((i + 1))
        done
        sox "${notes[@]}" "$phrase"
        rm -f "${notes[@]}"
    fi
    local seconds=$(($1 * 60))
    sox "$phrase" "$work/loop.wav" repeat $((seconds / 4 - 1)) tremolo 0.5 30
    sox -n -r 44100 -b 16 -c 2 "$work/noise.wav" synth "$seconds" pinknoise vol 0.03
    sox -m "$work/loop.wav" "$work/noise.wav" -b 16 "$2"
    rm -f "$work/loop.wav" "$work/noise.wav"
}

# The other sources, from a 44.1 kHz WAV of the same length.
derive_sources() { # <minutes>
    local wav="$work/music$1.wav"
    sox "$wav" -C 4 "$work/music$1.ogg"
    ffmpeg -nostdin -v error -y -i "$wav" -c:a aac -b:a 160k "$work/music$1.m4a"
    sox "$wav" -r 96000 "$work/music$1-96k.wav"
}

echo "Making the sources (sox, ffmpeg)..."
make_music 10 "$work/music10.wav"
derive_sources 10

ffmpeg_to() { # <source> <codec settings> <extension>: ffmpeg's own command
    echo "ffmpeg -nostdin -v error -y -i $work/$1 $2 $work/peer/out.$3"
}

# label | source | quarbo's target | the peer's command
conversions=(
    "WAV->MP3|music10.wav|MP3|$(ffmpeg_to music10.wav "-c:a libmp3lame -q:a 4" mp3)"
    "WAV->OGG|music10.wav|OGG|$(ffmpeg_to music10.wav "-c:a libvorbis -q:a 4" ogg)"
    "WAV->WAV|music10.wav|WAV|$(ffmpeg_to music10.wav "-c:a pcm_s16le" wav)"
    "OGG->WAV|music10.ogg|WAV|$(ffmpeg_to music10.ogg "-c:a pcm_s16le" wav)"
    "M4A->MP3|music10.m4a|MP3|$(ffmpeg_to music10.m4a "-c:a libmp3lame -q:a 4" mp3)"
    "M4A->WAV|music10.m4a|WAV|$(ffmpeg_to music10.m4a "-c:a pcm_s16le" wav)"
    "96k->MP3|music10-96k.wav|MP3|sox $work/music10-96k.wav -t wav - rate 48k | lame --quiet -V 4 - $work/peer/out.mp3"
)

if [ -n "${ONLY:-}" ]; then
    mapfile -t conversions < <(printf '%s\n' "${conversions[@]}" | grep -E "^[^|]*(${ONLY})[^|]*\|")
fi

median() { # <hyperfine json> <index>
    jq -r ".results[$2].median" "$1"
}

echo
echo "Timing, 10-minute stereo source, $RUNS runs each (medians in seconds)"
printf '%-10s %12s %12s %8s\n' conversion quarbo peer ratio
for row in "${conversions[@]}"; do
    IFS='|' read -r name source label peer <<<"$row"
    json="$work/timing.json"
    # hyperfine's advice on outliers would break up the table: keep its
    # messages aside and show them only when a command failed.
    if ! hyperfine --style none --warmup 1 --runs "$RUNS" --export-json "$json" \
        "$driver $work/$source $label $work/out" \
        "$peer" \
        >/dev/null 2>"$work/hyperfine.log"; then
        cat "$work/hyperfine.log" >&2
        exit 1
    fi
    ours=$(median "$json" 0)
    theirs=$(median "$json" 1)
    printf '%-10s %12.3f %12.3f %8.2f\n' "$name" "$ours" "$theirs" \
        "$(echo "$ours / $theirs" | bc -l)"
done

[ -z "${ONLY:-}" ] || exit 0

peak_kib() { # <command...>: maximum resident set size in KiB
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}

echo
echo "Making the 60-minute source..."
sox "$work/music10.wav" "$work/music60.wav" repeat 5
derive_sources 60

echo
echo "Peak memory of the conversion (maximum resident set size, KiB)"
printf '%-10s %12s %12s %12s\n' conversion "10 min" "60 min" "difference"
for row in "${conversions[@]}"; do
    IFS='|' read -r name source label _ <<<"$row"
    short=$(peak_kib "$driver" "$work/$source" "$label" "$work/out")
    long=$(peak_kib "$driver" "$work/${source/10/60}" "$label" "$work/out")
    printf '%-10s %12s %12s %12s\n' "$name" "$short" "$long" "$((long - short))"
done

echo
echo "Making the 60-minute MP3..."
ffmpeg -nostdin -v error -y -i "$work/music60.wav" -c:a libmp3lame -q:a 4 "$work/music60.mp3"

echo
echo "Timing through the worker, 60-minute source, $RUNS runs each (medians in seconds)"
printf '%-10s %12s %12s %8s\n' conversion worker ffmpeg ratio
for row in "WAV->WAV|music60.wav" "MP3->WAV|music60.mp3"; do
    IFS='|' read -r name source <<<"$row"
    json="$work/timing.json"
    if ! hyperfine --style none --warmup 1 --runs "$RUNS" --export-json "$json" \
        "$driver --worker $work/$source WAV" \
        "ffmpeg -nostdin -v error -y -i $work/$source -c:a pcm_s16le $work/peer/out.wav" \
        >/dev/null 2>"$work/hyperfine.log"; then
        cat "$work/hyperfine.log" >&2
        exit 1
    fi
    ours=$(median "$json" 0)
    theirs=$(median "$json" 1)
    printf '%-10s %12.3f %12.3f %8.2f\n' "$name" "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
done
rm -rf "$(dirname "$driver")/Conversioni"
