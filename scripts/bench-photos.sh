# shellcheck shell=bash
# Sourced by the image benchmarks: ImageMagick's own binaries ("convert" may
# be a wrapper script on some systems), the image driver built in BUILD_DIR,
# and the camera photos every image benchmark starts from.

MAGICK=$(command -v magick || command -v convert-im6.q16 || command -v convert)
# shellcheck disable=SC2034 # for the scripts that source this
COMPARE=$(command -v compare-im6.q16 || command -v compare)

# Builds bench_image_convert and prints its path.
build_image_driver() {
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
    cmake --build "$BUILD_DIR" --target bench_image_convert --parallel 2 >/dev/null
    realpath "$BUILD_DIR/bench_image_convert"
}

# Into folder $1: prog.jpg, a large progressive photo at quality 100
# (PHOTO_SOURCE, or Debian's mate-backgrounds Elephants_5640x3172.jpg);
# base.jpg, that photo as a camera writes it (baseline, quality 92, 4:2:0);
# mp4.jpg, that one at 4 megapixels.
make_camera_photos() {
    local source=${PHOTO_SOURCE:-/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg}
    [ -f "$source" ] || { echo "missing: $source (package mate-backgrounds, or set PHOTO_SOURCE)" >&2; exit 1; }
    cp "$source" "$1/prog.jpg"
    "$MAGICK" "$1/prog.jpg" -interlace none -sampling-factor 2x2 -quality 92 "$1/base.jpg"
    "$MAGICK" "$1/base.jpg" -resize 2667x1500! -interlace none -sampling-factor 2x2 -quality 92 "$1/mp4.jpg"
}
