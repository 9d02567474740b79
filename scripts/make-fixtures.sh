#!/usr/bin/env bash
# Makes the small files in tests/fixtures/ that the tests read on Linux and,
# under Wine, on Windows, where the encoders below do not exist. Every file
# is made from a picture or a sound drawn here, with the encoders people's
# files come from (Debian 12: libheif-examples, libavif-bin, ffmpeg, and
# ImageMagick for the BMPs); the tests state what each holds. Run it again
# only to change a fixture, then commit the files it writes:
#
#   scripts/make-fixtures.sh
#
# Pictures (the "red corner" picture is blue with a red block over the
# top-left quarter of each side):
#   rosso-in-alto.heic     60 x 40 red corner, heif-enc -q 95
#   rosso-in-alto.avif     the same, avifenc -c rav1e -s 10
#   rosso-in-alto-10.avif, rosso-in-alto-12.avif   the same at 10 and 12 bits (-d 10, -d 12)
#   girata.avif            the same, stored with irot 1 (a quarter turn anticlockwise)
#   capovolta.avif         the same, stored with imir 0 (upside down)
#   trasparente.heic/.avif 40 x 20 red, its right half fully transparent
#   camera.heic            a 60 x 40 red-corner JPEG with EXIF orientation 6, through heif-enc
#   p3.heic                the red corner in a PNG with the Display P3 profile of
#                          tests/ColourFixtures.h, through heif-enc
#   display-p3.icc         that profile
#   griglia.heic           250 x 180 of rings, stored as a phone stores its photos: a grid of
#                          4 x 3 tiles of 64 x 64 (the last column and row cropped), each tile
#                          through heif-enc, joined by scripts/make-heic-grid.py
#   anelli.heic            the 256 x 192 rings whole, one picture of three rows of blocks
#   rumore.png             40 x 30 RGBA noise, as the tests' Noise(40, 30, 32) draws it
#   rumore-v5-24.bmp, rumore-v3-24.bmp   ImageMagick's default (version 5) and BMP3: BMPs of it,
#                          24 bits (-alpha off -type TrueColor)
#   rumore-v5-32.bmp       ImageMagick's default BMP of it with its alpha (32 bits, bit fields)
# Sounds:
#   memo-alac.m4a          ALAC, 2328 frames of stereo 44.1 kHz (a chord, another on each
#                          channel), with eight tags; its MP4 index after the sound
#   memo-alac-riferimento.flac  ffmpeg's decode of it
#   voce.m4a               1 s of a 1 kHz tone, mono 48 kHz, AAC 64 kb/s
#   brano.m4a              the tone, stereo 44.1 kHz, AAC 96 kb/s, index before the sound
#   brano-riferimento.flac  ffmpeg's decode of its first 4410 frames (16 bits)
#   adts.aac               the stereo tone, AAC 96 kb/s in ADTS
#   nota.wma               the stereo tone, WMA 2 at 64 kb/s
#   nota.webm              the tone, stereo 48 kHz, Opus 48 kb/s
#   opus.mp4               the tone, mono 48 kHz, Opus 32 kb/s in MP4
#   etichette.webm         the stereo 48 kHz tone, Opus 32 kb/s in Matroska (as .webm), with six
#                          tags and rumore.png attached as its cover: tags only FFmpeg reads
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh libheif-examples libavif-bin ffmpeg imagemagick python3-pil g++ liblcms2-dev
# ImageMagick's own binary: "convert" may be a wrapper script on some systems.
magick=$(command -v magick || command -v convert-im6.q16 || command -v convert)

out=tests/fixtures
work=$(mktemp -d "${TMPDIR:-/tmp}/quarbo-fixtures.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# The profile as the tests make it, from the same code.
c++ -std=c++17 -I tests -x c++ -o "$work/profile" - -llcms2 <<'EOF'
#include <cstdio>
#include "ColourFixtures.h"
int main()
{
    const std::vector<std::uint8_t> profile = DisplayP3Profile();
    return std::fwrite(profile.data(), 1, profile.size(), stdout) == profile.size() ? 0 : 1;
}
EOF
"$work/profile" >"$out/display-p3.icc"

# The pictures and sounds the encoders start from (Debian's Python with PIL).
/usr/bin/python3 - "$work" "$out/display-p3.icc" <<'EOF'
import math, struct, sys, wave
from PIL import Image

work, profile = sys.argv[1], open(sys.argv[2], "rb").read()

def red_corner(width, height):
    picture = Image.new("RGB", (width, height), (0, 0, 255))
    picture.paste((255, 0, 0), (0, 0, width // 4, height // 4))
    return picture

red_corner(60, 40).save(f"{work}/rosso-in-alto.png")
red_corner(60, 40).save(f"{work}/p3.png", icc_profile=profile)
exif = Image.Exif()
exif[0x0112] = 6  # orientation: turn a quarter clockwise to show
exif[0x0128] = 3  # resolution unit
red_corner(60, 40).save(f"{work}/camera.jpg", quality=95, exif=exif.tobytes())
transparent = Image.new("RGBA", (40, 20), (255, 0, 0, 255))
transparent.paste((0, 0, 255, 0), (20, 0, 40, 20))
transparent.save(f"{work}/trasparente.png")

# Rings and a slope of colour, so that every tile differs from the others.
rings = Image.new("RGB", (256, 192))
rings.putdata([(4 * x % 256, int(127.5 + 127.5 * math.sin(math.hypot(x - 120, y - 90) / 6)), y)
               for y in range(192) for x in range(256)])
rings.save(f"{work}/anelli.png")
for row in range(3):
    for column in range(4):
        rings.crop((64 * column, 64 * row, 64 * column + 64, 64 * row + 64)).save(
            f"{work}/tassello-{row}{column}.png")

# FreeImage's rows run from the bottom, so the tests' generator fills the
# last row first, blue, green, red, alpha.
width, height, state = 40, 30, 40 * 7919 + 30
rows = []
for _ in range(height):
    row = bytearray()
    for _ in range(width * 4):
        state = (state * 1664525 + 1013904223) % 2**32
        row.append(state >> 24)
    rows.append(row)
pixels = bytearray()
for row in reversed(rows):
    for x in range(width):
        b, g, r, a = row[4 * x:4 * x + 4]
        pixels += bytes((r, g, b, a))
Image.frombytes("RGBA", (width, height), bytes(pixels)).save(f"{work}/rumore.png")

def write_wav(path, rate, channels, frames, sample):
    with wave.open(path, "wb") as sound:
        sound.setnchannels(channels)
        sound.setsampwidth(2)
        sound.setframerate(rate)
        sound.writeframes(b"".join(struct.pack("<h", round(32767 * sample(frame / rate, channel)))
                                   for frame in range(frames) for channel in range(channels)))

def chord(t, channel):
    pitch = 220.0 * (1.0 + 0.25 * channel)
    return 0.4 * math.sin(2 * math.pi * pitch * t) + 0.2 * math.sin(2 * math.pi * 1.5 * pitch * t)

def tone(t, channel):
    return 0.5 * math.sin(2 * math.pi * 1000 * t)

write_wav(f"{work}/accordo.wav", 44100, 2, 2328, chord)
for rate in (44100, 48000):
    for channels in (1, 2):
        write_wav(f"{work}/tono-{rate}-{channels}.wav", rate, channels, rate, tone)
EOF

heif() { heif-enc -q 95 "$work/$1" -o "$out/$2"; }
avif() { avifenc -c rav1e -s 10 "${@:3}" "$work/$1" "$out/$2" >/dev/null; }
heif rosso-in-alto.png rosso-in-alto.heic
heif trasparente.png trasparente.heic
heif camera.jpg camera.heic
heif p3.png p3.heic
heif anelli.png anelli.heic
heif-enc -q 90 "$work"/tassello-??.png -o "$work/tasselli.heic"
scripts/make-heic-grid.py "$work/tasselli.heic" 4 3 250 180 "$out/griglia.heic"
avif rosso-in-alto.png rosso-in-alto.avif
avif rosso-in-alto.png rosso-in-alto-10.avif -d 10
avif rosso-in-alto.png rosso-in-alto-12.avif -d 12
avif rosso-in-alto.png girata.avif --irot 1
avif rosso-in-alto.png capovolta.avif --imir 0
avif trasparente.png trasparente.avif

cp "$work/rumore.png" "$out/rumore.png"
"$magick" "$work/rumore.png" -alpha off -type TrueColor "$out/rumore-v5-24.bmp"
"$magick" "$work/rumore.png" -alpha off -type TrueColor "BMP3:$out/rumore-v3-24.bmp"
"$magick" "$work/rumore.png" -alpha on "$out/rumore-v5-32.bmp"

encode() { # <wav> <output> <ffmpeg's options...>
    ffmpeg -nostdin -v error -y -i "$work/$1" "${@:3}" "$out/$2"
}
encode accordo.wav memo-alac.m4a -c:a alac \
    -metadata title='Promemoria è' -metadata artist=Voce -metadata album=Album -metadata date=2023 \
    -metadata track=4 -metadata genre=Parlato -metadata comment=Nota -metadata copyright=Nessuno
ffmpeg -nostdin -v error -y -i "$out/memo-alac.m4a" -c:a flac -metadata_header_padding 0 "$out/memo-alac-riferimento.flac"
encode tono-48000-1.wav voce.m4a -c:a aac -b:a 64k
encode tono-44100-2.wav brano.m4a -c:a aac -b:a 96k -movflags +faststart
ffmpeg -nostdin -v error -y -i "$out/brano.m4a" -af atrim=end_sample=4410 -c:a flac -sample_fmt s16 -metadata_header_padding 0 "$out/brano-riferimento.flac"
encode tono-44100-2.wav adts.aac -c:a aac -b:a 96k
encode tono-44100-2.wav nota.wma -c:a wmav2 -b:a 64k
encode tono-48000-2.wav nota.webm -c:a libopus -b:a 48k
encode tono-48000-1.wav opus.mp4 -c:a libopus -b:a 32k
encode tono-48000-2.wav etichette.webm -c:a libopus -b:a 32k -f matroska \
    -attach "$out/rumore.png" -metadata:s:t mimetype=image/png \
    -metadata title='Nota è 東京' -metadata artist=Voce -metadata album_artist='Artisti vari' \
    -metadata composer=Compositore -metadata track=2/9 -metadata REPLAYGAIN_TRACK_GAIN='-3.10 dB'

ls -l "$out"
