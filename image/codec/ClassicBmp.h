#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/codec/ImageHeader.h"

// FreeImage reads BMPs with the classic 40-byte info header only, while GIMP,
// ImageMagick and many editors write the larger version 4 and 5 headers (108
// and 124 bytes; 52 and 56 for the rare Adobe ones between). Their first 40
// bytes are the classic header, and their colour masks lie where a classic
// header with bit fields keeps its own, so the same file with the header
// shortened is a classic BMP of the same pixels.
//
// What the file's first bytes become, and where in the file the rest
// follows: the shortened header, then the palette and pixels as stored.
struct ClassicBmpHead
{
    std::vector<std::uint8_t> head;
    std::uint64_t resumeAt = 0;
};

// None for a classic BMP, anything that is not a BMP, and compressions that
// a classic header cannot describe (embedded JPEG or PNG, alpha bit fields).
std::optional<ClassicBmpHead> ClassicBmpHeadFor(const ReadAt& read);
