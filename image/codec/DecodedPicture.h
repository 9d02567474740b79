#pragma once

#include <cstddef>
#include <cstdint>

#include "image/codec/FreeImageBitmap.h"

// What the decoders that FreeImage does not have (HEIF, JPEG XL) share in
// handing their picture on as FreeImage's.

// A bitmap of interleaved 8-bit RGB or RGBA rows from the top, `stride`
// bytes apart: 32-bit with alpha, 24-bit without, its rows from the bottom
// and its bytes in the platform's order, as FreeImage keeps them.
FreeImageBitmap BitmapFromRgbRows(const std::uint8_t* pixels, std::size_t stride, unsigned width, unsigned height,
                                  bool alpha);

// Puts the EXIF block of an ISO box file (HEIF's item, JPEG XL's "Exif"
// box: a four-byte offset to the TIFF header, then the block) on the bitmap,
// as FreeImage's writers take it after a JPEG's "Exif\0\0", its orientation
// marked upright: the decoders turn the picture upright themselves.
void AttachUprightExif(FIBITMAP* bitmap, const std::uint8_t* box, std::size_t size);
