#!/usr/bin/env bash
# Times a folder of many small pictures converted the way the image dialog
# converts a picked folder: walked as the batch runs, its tree mirrored in the
# output folder. Prints, per run, when the first conversion started, when the
# walk had found every file and when the last conversion ended, and the
# medians. The first conversion must start within a second.
#
#   scripts/bench-folder.sh      (RUNS=3 FILES=10000 BUILD_DIR=build/bench by default)
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-3}
FILES=${FILES:-10000}
BUILD_DIR=${BUILD_DIR:-build/bench}
command -v python3 >/dev/null || { echo "missing: python3" >&2; exit 1; }

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DQUARBO_TESTS=OFF -DQUARBO_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD_DIR" --target bench_folder_batch --parallel 2 >/dev/null
DRIVER=$(realpath "$BUILD_DIR/bench_folder_batch")
RESULTS=$(dirname "$DRIVER")/Conversioni

WORK=$(mktemp -d)
trap 'rm -rf "$WORK" "$RESULTS"' EXIT

make_pictures() {
python3 - "$1" "$FILES" "$2" <<'PY'
import os, struct, sys, zlib
folder, count, subfolders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
rows = b"".join(b"\x00" + bytes(v for x in range(64) for v in (x * 4, y * 5, 128)) for y in range(48))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 48, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
for i in range(count):
    sub = os.path.join(folder, "cartella%02d" % (i % subfolders)) if subfolders > 1 else folder
    os.makedirs(sub, exist_ok=True)
    with open(os.path.join(sub, "foto%05d.png" % i), "wb") as out:
        out.write(png)
PY
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for layout in "1 flat" "100 tree"; do
    read -r subfolders name <<<"$layout"
    echo "Making $FILES pictures of 64 x 48 in $subfolders folder(s)..."
    make_pictures "$WORK/$name/Foto" "$subfolders"
    first=(); found=(); done=()
    for run in $(seq 1 "$RUNS"); do
        rm -rf "$RESULTS"
        line=$("$DRIVER" JPG 32 "$WORK/$name/Foto")
        echo "$name, run $run: $line"
        read -r -a fields <<<"$line"
        first+=("${fields[5]}"); found+=("${fields[7]}"); done+=("${fields[9]}")
    done
    echo "$name: median of $RUNS: first conversion started after $(median "${first[@]}") ms," \
         "every file found after $(median "${found[@]}") ms, all converted after $(median "${done[@]}") ms"
done
