#pragma once

#include "image/FreeImageInclude.h"

class OutputFile;

// Encodes a standard 24- or 32-bit bitmap as WebP and writes it to `output`,
// with the colour profile, XMP and EXIF the bitmap carries. `flags` are
// FreeImage's WebP save flags: WEBP_LOSSLESS, or a quality from 1 to 100
// (0 for libwebp's default, 75). False when the bitmap is of another kind,
// the encoder refuses it or a write falls short.
//
// FreeImage's own WebP writer asks libwebp for its slowest effort (method 6),
// which took about twice as long as libwebp's default (4) for files a few
// percent smaller; this writer keeps the default.
bool WriteWebp(FIBITMAP* bitmap, int flags, OutputFile& output);
