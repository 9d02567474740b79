#pragma once

#include "image/FreeImageInclude.h"
#include "common/PixelSize.h"

// The rule for decoding a JPEG at a fraction of its size when the result is
// much smaller, as FreeImage's load flags and as the scale of its rows.

// The k of the JPEG decode at 1/k for an upright result of `width` x `height`.
unsigned JpegDecodeScale(PixelSize upright, int width, int height);

// The k of the JPEG decode at 1/k for a result `targetWidth` wide.
unsigned JpegLoadScale(PixelSize uprightSize, int targetWidth);

// Given a length in the upper 16 bits of the flags, FreeImage decodes a JPEG
// at the smallest of its reduced sizes whose longer side is at least that
// long: the source's longer side over k gives the decode at 1/k. A CMYK
// TIFF is loaded as CMYK, to be turned into sRGB through its profile. A
// camera file is developed by LibRaw, upright, to 8-bit sRGB, and not
// replaced by the preview it holds.
int LoadFlags(FREE_IMAGE_FORMAT format, PixelSize uprightSize, int targetWidth);
