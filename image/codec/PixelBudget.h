#pragma once

#include <cstdint>
#include <optional>

#include "common/PixelSize.h"

// How large a picture a conversion takes on: the pixels it decodes or makes
// at the most, and the height a width gives.

// The largest image, source or result, that a conversion decodes or makes.
// 2^28 pixels (268 megapixels) is well above the largest camera and scanner
// images (about 150 megapixels), yet one 32-bit bitmap of that size already
// takes 1 GiB and flattening holds up to three at once. Without a limit a
// typed width of 70000 makes FreeImage allocate 12 GB and run for minutes.
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 28;

// Whether a picture of that size stays within kMaxPixels.
bool WithinPixelBudget(std::uint64_t width, std::uint64_t height);
bool WithinPixelBudget(PixelSize size);

// The height follows the width at the image's own aspect ratio, truncated,
// and at least 1; the height field plays no part. None when it does not fit
// an int: such an image cannot be made, and a stand-in height would give a
// wrong picture reported as a success.
std::optional<int> OutputHeight(unsigned width, unsigned height, int targetWidth);
