#pragma once

#include <cstdint>
#include <optional>

#include "common/SourceFile.h"
#include "image/codec/FreeImageBitmap.h"
#include "common/PixelSize.h"

// JPEG XL pictures, read with libjxl through the open file. FreeImage reads
// none.

// Whether the file's first bytes are those of a JPEG XL codestream or container.
bool IsJxl(const SourceFile& file);

// The picture's size turned upright, from its header alone, without
// decoding it.
std::optional<PixelSize> ReadJxlSize(const SourceFile& file);

// The picture (its first frame) decoded upright at 8 bits a channel: 32-bit
// with alpha, 24-bit otherwise, carrying the colour profile of its pixels
// unless they are sRGB, and its EXIF (marked upright, since the picture
// already is). libjxl decodes on `threads` threads (0: one for each core).
// Null when the file cannot be decoded or the picture has more than
// `maxPixels` pixels, which is known before anything is decoded.
FreeImageBitmap DecodeJxl(const SourceFile& file, std::uint64_t maxPixels, unsigned threads);
