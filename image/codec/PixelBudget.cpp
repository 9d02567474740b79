/*
 * Checks pixel counts against kMaxPixels and works out the height that a target width gives.
 */
#include "image/codec/PixelBudget.h"

#include <climits>
#include <cmath>

bool WithinPixelBudget(std::uint64_t width, std::uint64_t height)
{
    return width * height <= kMaxPixels;
}

bool WithinPixelBudget(PixelSize size)
{
    return WithinPixelBudget(size.width, size.height);
}

std::optional<int> OutputHeight(unsigned width, unsigned height, int targetWidth)
{
    const double scaled = std::trunc(static_cast<double>(height) / width * targetWidth);
    if (scaled > INT_MAX)
        return std::nullopt;
    // A picture 1000 wide and 2 high, at width 100, scales to 0.2, truncated to 0, so the height
    // becomes 1.
    return scaled >= 1.0 ? static_cast<int>(scaled) : 1;
}
