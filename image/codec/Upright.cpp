/*
 * Scales a picture as stored, then flips and rotates the smaller result, with its EXIF block
 * marked upright before the pixels move. A null bitmap from any step ends the work and reaches the
 * caller as null.
 */
#include "image/codec/Upright.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "image/codec/ImageScaling.h"

namespace
{
// The EXIF block that JPEG and WebP outputs carry over would otherwise tell
// viewers to turn the already upright picture once more.
void MarkBitmapExifUpright(FIBITMAP* bitmap)
{
    FITAG* exif = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_RAW, bitmap, "ExifRaw", &exif) || !exif)
        return;
    const auto* value = static_cast<const std::uint8_t*>(FreeImage_GetTagValue(exif));
    // The value is patched in a copy and set back only when MarkExifUpright reports success.
    std::vector<std::uint8_t> bytes(value, value + FreeImage_GetTagLength(exif));
    if (MarkExifUpright(bytes.data(), bytes.size()))
        FreeImage_SetTagValue(exif, bytes.data());
}
} // namespace

FreeImageBitmap TurnUpright(FreeImageBitmap image, Orientation orientation)
{
    struct Turn
    {
        bool mirror;
        double degrees;
    };
    // Indexed by orientation minus one, so values must run from 1 to 8: 6 picks entry 5, no flip
    // and -90 degrees, a clockwise quarter turn.
    static constexpr Turn kTurns[] = {
        {false, 0}, {true, 0}, {false, 180}, {true, 180}, {true, 90}, {false, -90}, {true, -90}, {false, 90},
    };
    if (orientation == kUpright)
        return image;
    MarkBitmapExifUpright(image.get());
    const Turn turn = kTurns[orientation - 1];
    if (turn.mirror && !FreeImage_FlipHorizontal(image.get()))
        return nullptr;
    if (turn.degrees == 0)
        return image;
    return FreeImageBitmap(FreeImage_Rotate(image.get(), turn.degrees));
}

FreeImageBitmap ScaleUpright(FreeImageBitmap image, Orientation orientation, int width, int height, unsigned cores)
{
    // A quarter turn swaps the sides, so a 300 x 400 result is first scaled to 400 x 300.
    const bool quarter = SwapsSides(orientation);
    image = ScaleWithLanczos(std::move(image), quarter ? height : width, quarter ? width : height, cores,
                             quarter ? TurnAfter::Quarter : TurnAfter::None);
    if (!image)
        return image;
    return TurnUpright(std::move(image), orientation);
}
