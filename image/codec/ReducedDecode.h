#pragma once

#include "image/FreeImageInclude.h"
#include "common/PixelSize.h"

// The rule for decoding a JPEG at a fraction of its size when the result is
// much smaller, as FreeImage's load flags and as the scale of its rows.

// The k of the JPEG decode at 1/k for an upright result of `width` x `height`.
unsigned JpegDecodeScale(PixelSize upright, int width, int height);

// Given a length in the upper 16 bits of the flags, FreeImage decodes a JPEG
// at the smallest of its reduced sizes whose longer side is at least that
// long: the source's longer side over k gives the decode at 1/k.
int LoadFlags(FREE_IMAGE_FORMAT format, PixelSize uprightSize, int targetWidth);
