#include "image/codec/ReducedDecode.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "image/codec/PixelBudget.h"

namespace
{
// A JPEG need not be decoded whole to be shrunk: libjpeg can decode it at a
// half, a quarter or an eighth of its size, which costs a fraction of a full
// decode and leaves the Lanczos filter a fraction of the pixels. Its reduced
// decode is no Lanczos filter, though: it keeps only the coarsest detail of
// each 8 x 8 block, which leaves blocks and aliasing that the filter cannot
// remove unless the result is much smaller than the decode, the more so the
// sharper the photo. A JPEG is decoded at 1/k of its size only when the
// result's longer side is at most 1/(k * margin) of the source's, with the
// margin the least that kept every measured photo's result at 55 dB or more
// against a float reference (scripts/bench-reduced-decode.sh). A half needs a
// margin of 32, so it never applies where a quarter does not already; an
// eighth stays below 55 dB at every margin measured (up to 16).
struct ReducedDecode
{
    unsigned scale;
    unsigned margin;
};
constexpr ReducedDecode kReducedDecodes[] = {{4, 16}};

// libjpeg's accurate integer DCT instead of its fast one: the fast one's
// rounding shows in the result.
constexpr int kJpegDct = JPEG_ACCURATE;
} // namespace

unsigned JpegDecodeScale(PixelSize upright, int width, int height)
{
    const std::uint64_t source = std::max(upright.width, upright.height);
    const std::uint64_t result = static_cast<std::uint64_t>(std::max(width, height));
    for (const ReducedDecode& reduced : kReducedDecodes)
        if (result * reduced.scale * reduced.margin <= source)
            return reduced.scale;
    return 1;
}

unsigned JpegLoadScale(PixelSize uprightSize, int targetWidth)
{
    const std::optional<int> targetHeight = OutputHeight(uprightSize.width, uprightSize.height, targetWidth);
    return targetHeight ? JpegDecodeScale(uprightSize, targetWidth, *targetHeight) : 1;
}

int LoadFlags(FREE_IMAGE_FORMAT format, PixelSize uprightSize, int targetWidth)
{
    if (format == FIF_TIFF)
        return TIFF_CMYK;
    if (format == FIF_RAW)
        return RAW_DISPLAY;
    if (format != FIF_JPEG)
        return 0;
    const unsigned scale = JpegLoadScale(uprightSize, targetWidth);
    if (scale == 1)
        return kJpegDct;
    // A JPEG side is at most 65535 pixels, so the hint fits in 16 bits.
    return kJpegDct | static_cast<int>(std::max(uprightSize.width, uprightSize.height) / scale << 16);
}
