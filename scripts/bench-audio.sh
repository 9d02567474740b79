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
#   ONLY=tags scripts/bench-audio.sh  # only the tags' cost and the sizes
#                                     # only the conversions whose names match,
#                                     # without the memory and worker tables
#   ONLY=pinned scripts/bench-audio.sh   # only the worker at two core counts
#
# Through the worker as the program runs it, pinned to two cores and to every
# core (PINS, see bench-cores.sh), the peers under the same pinning and typed
# as a user types them: the 10-minute OGG to WAV against
# `ffmpeg -i in.ogg out.wav`, and one second of speech to MP3 against
# `lame in.wav` and `ffmpeg -i in.wav out.mp3`. The worker's figures are its
# own (wall time from the request to the outcome, CPU time, peak memory).
#
# It also times the 60-minute source through the program's worker process, as
# the program runs it (with its progress reports), to WAV, and its MP3 to WAV;
# what writing the tags and a cover costs a 3-minute MP3 to MP3 (the same
# source with and without them); and the sizes the lossy targets give for
# 3 minutes of music and of a spoken memo (espeak-ng), against LAME's and
# Vorbis' own defaults.
#
# Matched settings: the program writes MP3 as LAME VBR V2, the standard preset
# (ffmpeg -q:a 2), Vorbis at quality 6 (ffmpeg -q:a 6), and WAV as 16-bit PCM
# (pcm_s16le). The M4A source is AAC at 160 kb/s.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
BUILD_DIR=${QUARBO_BUILD_DIR:-build/bench}

scripts/install-deps.sh sox ffmpeg lame hyperfine time jq bc espeak-ng python3 util-linux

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
    "WAV->MP3|music10.wav|MP3|$(ffmpeg_to music10.wav "-c:a libmp3lame -q:a 2" mp3)"
    "WAV->OGG|music10.wav|OGG|$(ffmpeg_to music10.wav "-c:a libvorbis -q:a 6" ogg)"
    "WAV->WAV|music10.wav|WAV|$(ffmpeg_to music10.wav "-c:a pcm_s16le" wav)"
    "OGG->WAV|music10.ogg|WAV|$(ffmpeg_to music10.ogg "-c:a pcm_s16le" wav)"
    "M4A->MP3|music10.m4a|MP3|$(ffmpeg_to music10.m4a "-c:a libmp3lame -q:a 2" mp3)"
    "M4A->WAV|music10.m4a|WAV|$(ffmpeg_to music10.m4a "-c:a pcm_s16le" wav)"
    "96k->MP3|music10-96k.wav|MP3|sox $work/music10-96k.wav -t wav - rate 48k | lame --quiet -V 2 - $work/peer/out.mp3"
)

if [ -n "${ONLY:-}" ]; then
    mapfile -t conversions < <(printf '%s\n' "${conversions[@]}" | grep -E "^[^|]*(${ONLY})[^|]*\|")
fi

median() { # <hyperfine json> <index>
    jq -r ".results[$2].median" "$1"
}

time_pair() { # <json> <command> <command>: hyperfine, its messages kept aside unless it fails
    if ! hyperfine --style none --warmup 1 --runs "$RUNS" --export-json "$1" "$2" "$3" \
        >/dev/null 2>"$work/hyperfine.log"; then
        cat "$work/hyperfine.log" >&2
        exit 1
    fi
}

tags_and_sizes() {
    echo
    echo "Making the 3-minute sources: music, a spoken memo, and an MP3 of the music"
    echo "with every tag and a 1000 x 1000 cover, and the same MP3 without them..."
    make_music 3 "$work/music3.wav"
    text="Promemoria per domani: chiamare il fornitore alle nove, poi la riunione sul bilancio."
    for _ in $(seq 40); do echo "$text"; done >"$work/memo.txt"
    espeak-ng -v it -s 150 -f "$work/memo.txt" -w "$work/memo-raw.wav"
    sox "$work/memo-raw.wav" -r 44100 -c 1 -b 16 "$work/memo.wav" trim 0 180
    ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=1000x1000 -frames:v 1 -q:v 3 "$work/cover.jpg"
    # The same frames in both: the tagged file is the bare one with tags added.
    ffmpeg -nostdin -v error -y -i "$work/music3.wav" -c:a libmp3lame -q:a 2 -id3v2_version 0 "$work/bare3.mp3"
    ffmpeg -nostdin -v error -y -i "$work/bare3.mp3" -i "$work/cover.jpg" -map 0 -map 1 -c copy \
        -disposition:v attached_pic -id3v2_version 3 \
        -metadata title="Valzer dei fiori" -metadata artist="Orchestra" -metadata album="Balletti" \
        -metadata album_artist="Artisti vari" -metadata date=2024 -metadata track=3/12 -metadata disc=1/2 \
        -metadata genre=Classica -metadata composer="Cajkovskij" -metadata comment="Dal vivo" \
        -metadata copyright="2024 Quarbo" -metadata lyrics="Prima riga" "$work/tagged3.mp3"

    echo
    echo "Tags and cover, 3-minute MP3 to MP3, $RUNS runs each (medians in seconds)"
    printf '%-12s %12s %12s %8s\n' source tagged bare ratio
    json="$work/timing.json"
    mkdir -p "$work/out-tagged" "$work/out-bare"
    time_pair "$json" "$driver $work/tagged3.mp3 MP3 $work/out-tagged" "$driver $work/bare3.mp3 MP3 $work/out-bare"
    tagged=$(median "$json" 0)
    bare=$(median "$json" 1)
    printf '%-12s %12.3f %12.3f %8.3f\n' "MP3->MP3" "$tagged" "$bare" "$(echo "$tagged / $bare" | bc -l)"

    kbps() { # <file> <seconds>
        echo "$(stat -c %s "$1") * 8 / 1000 / $2" | bc
    }

    echo
    echo "Sizes of 3 minutes (KiB and kb/s): the program's, then the libraries' defaults"
    printf '%-8s %-6s %16s %16s\n' source target program "V4 / q4"
    for source in music3 memo; do
        for target in MP3 OGG; do
            ext=$(echo "$target" | tr '[:upper:]' '[:lower:]')
            "$driver" "$work/$source.wav" "$target" "$work/out" >/dev/null
            if [ "$target" = MP3 ]; then codec=(libmp3lame -q:a 4); else codec=(libvorbis -q:a 4); fi
            ffmpeg -nostdin -v error -y -i "$work/$source.wav" -c:a "${codec[@]}" "$work/peer/default.$ext"
            ours="$work/out/$source.$ext"
            printf '%-8s %-6s %8s %3s kb/s %8s %3s kb/s\n' "$source" "$target" \
                "$(($(stat -c %s "$ours") / 1024))" "$(kbps "$ours" 180)" \
                "$(($(stat -c %s "$work/peer/default.$ext") / 1024))" "$(kbps "$work/peer/default.$ext" 180)"
        done
    done
}

# The worker against the peers, rounds interleaved, at each pinning.
pinned_worker() {
    # shellcheck source=scripts/bench-cores.sh
    . scripts/bench-cores.sh
    espeak-ng -v it -s 150 -w "$work/speech-raw.wav" "Promemoria per domani: chiamare il fornitore."
    sox "$work/speech-raw.wav" -r 44100 -c 1 -b 16 "$work/peer/speech.wav" trim 0 1
    local args=() i
    for i in "${!PIN_CPUS[@]}"; do
        local pin=${PIN_NAMES[$i]} cpus=${PIN_CPUS[$i]}
        args+=("$pin|OGG->WAV|ours" "$cpus" worker "" "$driver --worker $work/music10.ogg WAV"
            "$pin|OGG->WAV|ffmpeg -i in.ogg out.wav" "$cpus" process "rm -f $work/peer/out.wav"
            "ffmpeg -i $work/music10.ogg $work/peer/out.wav"
            "$pin|1 s speech->MP3|ours" "$cpus" worker "" "$driver --worker $work/peer/speech.wav MP3"
            "$pin|1 s speech->MP3|lame in.wav" "$cpus" process "" "cd $work/peer && lame speech.wav"
            "$pin|1 s speech->MP3|ffmpeg -i in.wav out.mp3" "$cpus" process "rm -f $work/peer/speech.mp3"
            "cd $work/peer && ffmpeg -i speech.wav speech.mp3")
    done
    echo
    echo "Through the worker at ${PIN_NAMES[*]} of the machine's $MACHINE_CORES, $RUNS interleaved rounds (medians)"
    python3 scripts/bench-rounds.py "$RUNS" "$work/pinned.json" "${args[@]}"
    python3 - "$work/pinned.json" <<'PY'
import json, sys
measured = json.load(open(sys.argv[1]))
rows = {}
for key, figures in measured.items():
    pin, job, way = key.split("|")
    rows.setdefault((pin, job), {})[way] = figures
print(f"{'pinning':<10}{'job':<18}{'peer':<28}{'ours s':>8}{'peer s':>8}{'ratio':>7}{'MiB':>6}{'peer':>6}")
missed = []
for (pin, job), ways in rows.items():
    ours = ways.pop("ours")
    for way, peer in ways.items():
        ratio = ours["wall"] / peer["wall"]
        print(f"{pin:<10}{job:<18}{way:<28}{ours['wall']:>8.3f}{peer['wall']:>8.3f}{ratio:>7.2f}"
              f"{ours['peak']:>6.0f}{peer['peak']:>6.0f}")
        if way.startswith("ffmpeg -i in.ogg") and ratio > 1.1:
            missed.append(f"{pin}, {job}: {ratio:.2f} of ffmpeg (target: at most 1.1)")
print("Targets missed:" if missed else "Every target met.")
for line in missed:
    print("  " + line)
PY
}

if [ "${ONLY:-}" = tags ]; then
    tags_and_sizes
    exit 0
fi
if [ "${ONLY:-}" = pinned ]; then
    pinned_worker
    exit 0
fi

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
pinned_worker
tags_and_sizes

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
