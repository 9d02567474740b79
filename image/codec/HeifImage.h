#pragma once

#include <cstdint>
#include <optional>

#include "common/SourceFile.h"
#include "image/codec/FreeImageBitmap.h"
#include "common/PixelSize.h"

// HEIC/HEIF (phone photos) and AVIF pictures, read with libheif through the
// open file. FreeImage reads neither.

// Whether the file's first bytes are those of a HEIF or AVIF file libheif reads.
bool IsHeif(const SourceFile& file);

// The primary image's size with its rotation, mirror and crop applied, from
// the file's boxes alone, without decoding it.
std::optional<PixelSize> ReadHeifSize(const SourceFile& file);

// The primary image decoded upright at 8 bits a channel: 32-bit with alpha
// when it has an alpha channel, 24-bit otherwise, carrying its ICC profile
// and its EXIF (marked upright, since the picture already is). Null when the
// file cannot be decoded or the image has more than `maxPixels` pixels.
// The tiles of a grid image are decoded on up to `threads` threads; the
// pixels do not depend on how many.
FreeImageBitmap DecodeHeif(const SourceFile& file, std::uint64_t maxPixels, unsigned threads);
