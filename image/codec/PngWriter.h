#pragma once

#include "image/FreeImageInclude.h"

class OutputFile;

// PNG results with their compression spread over the job's cores. The file
// holds every chunk FreeImage's PNG writer gives the bitmap, with the same
// content, and the same rows filtered as libpng filters them there; only
// the compressed stream differs, cut into blocks compressed side by side
// (see SplitDeflate.h), a few hundred bytes larger on a photo for it. A
// picture whose rows fit one block is FreeImage's file byte for byte.

// Whether WritePng takes the bitmap with these FreeImage PNG save flags: a
// standard 8-bit grey or palette picture (inverted grey excepted) or a
// 24- or 32-bit one, not interlaced. FreeImage's writer keeps the others.
bool WritesAsPng(FIBITMAP* bitmap, int flags);

// Writes the bitmap as PNG into output, at the zlib level the flags give, on
// up to `threads` threads. False when libpng or zlib refuses it; a short
// write is for the output to notice.
bool WritePng(FIBITMAP* bitmap, int flags, unsigned threads, OutputFile& output);
