#!/usr/bin/env bash
# The set of benchmarks that says where the program stands against its peers
# at two core counts (PINS, see bench-cores.sh): the photo jobs most people
# run, a 6000 x 4000 PNG and a HEIC through the worker against vipsthumbnail,
# ImageMagick and the progressive photo's decode floor; the batches of photos
# and of short sounds; OGG to WAV and one second of speech to MP3 through
# the worker. Each script's tables, then the time the set took.
#
#   scripts/bench-set.sh              (RUNS=5 for single jobs, BATCH_RUNS=3)
set -euo pipefail
cd "$(dirname "$0")/.."

began=$SECONDS
RUNS=${RUNS:-5} ONLY='^(prog-(jpg-2000|jpg-640|png-2000|webp-2000)|png6000-jpg-2000|heic-jpg-2000)$' \
    scripts/bench-image.sh
RUNS=${BATCH_RUNS:-3} ONLY=. scripts/bench-batch.sh
RUNS=${RUNS:-5} ONLY=pinned scripts/bench-audio.sh
echo
echo "The set took $(( (SECONDS - began) / 60 )) min $(( (SECONDS - began) % 60 )) s."
