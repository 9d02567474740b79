#!/usr/bin/env bash
# Checks the line between the program and its worker, both ways: the
# program's executable links no codec library (it never decodes a file), the
# worker's does; the worker's links none of the program's supervision of
# workers (it starts and watches no worker), the program's does. Usage: check-program-links.sh PROGRAM WORKER [TOOL-PREFIX]
# TOOL-PREFIX names the binutils that read the executables: none for the
# system's own, x86_64-w64-mingw32- for the Windows build, whose executables
# carry the libraries statically (so their symbols tell, not their imports).
set -euo pipefail

program=$1
worker=$2
tools=${3:-}

# One name each library exports, and the library's own file name.
codec_symbols='FreeImage_Load|sf_open|heif_context_alloc|avformat_open_input|avcodec_open2|cmsCreateTransform|src_new|WebPEncode'
codec_libraries='libfreeimage|libsndfile|libheif|libavformat|libavcodec|liblcms2|libsamplerate|libwebp'

codecs_in() {
    {
        "${tools}objdump" -p "$1" | awk '/NEEDED|DLL Name/ { print $NF }' | grep -E "$codec_libraries" || true
        "${tools}nm" "$1" 2>/dev/null | awk '{ print $NF }' | grep -Ew "$codec_symbols" || true
    } | sort -u
}

found=$(codecs_in "$program")
if [ -n "$found" ]; then
    echo "$program links codec code, which only the worker may:" >&2
    echo "$found" >&2
    exit 1
fi
# The same look must find them in the worker, or it proves nothing.
if [ -z "$(codecs_in "$worker")" ]; then
    echo "no codec found in $worker either: the check cannot see them" >&2
    exit 1
fi

# The supervision's own class: the worker compiles the requests, the protocol
# and the channel, but must not drag in what drives a worker.
supervision_in() {
    "${tools}nm" -C "$1" 2>/dev/null | grep -c 'WorkerJob::' || true
}
if [ "$(supervision_in "$worker")" -ne 0 ]; then
    echo "$worker links the program's supervision of workers:" >&2
    "${tools}nm" -C "$worker" | grep 'WorkerJob::' | head >&2
    exit 1
fi
if [ "$(supervision_in "$program")" -eq 0 ]; then
    echo "no WorkerJob symbol found in $program either: the check cannot see them" >&2
    exit 1
fi
echo "$program links no codec library, $worker none of the supervision"
