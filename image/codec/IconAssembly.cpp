/*
 * Builds an icon from one picture by scaling that picture separately for each side IconSides
 * lists, then handing the squares to IconFileBytes. The squares stay owned here until the file
 * bytes are made, and one failed image abandons the whole icon.
 */
#include "image/codec/IconAssembly.h"

#include <algorithm>
#include <cmath>

#include "image/codec/IconFile.h"
#include "image/codec/Upright.h"

namespace
{
// The picture scaled to `width` x `height` and centred on a transparent
// square of side `side`.
FreeImageBitmap IconImage(FIBITMAP* picture, Orientation orientation, unsigned width, unsigned height, unsigned side,
                          unsigned cores)
{
    // ScaleUpright takes over the bitmap it is given, so each size works on a clone and the
    // picture survives for the next side.
    FreeImageBitmap scaled =
        ScaleUpright(FreeImageBitmap(FreeImage_Clone(picture)), orientation, int(width), int(height), cores);
    if (!scaled)
        return scaled;
    FreeImageBitmap square(
        FreeImage_Allocate(int(side), int(side), 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    // An alpha above 255 makes FreeImage copy the pixels instead of blending them, which keeps the
    // picture's own transparency.
    if (!square || !FreeImage_Paste(square.get(), scaled.get(), int(side - width) / 2, int(side - height) / 2, 256))
        return nullptr;
    return square;
}
} // namespace

std::optional<std::vector<std::uint8_t>> MakeIcon(FreeImageBitmap picture, Orientation orientation, int width,
                                                  int height, unsigned cores)
{
    if (!IsStandard32Bits(picture.get()))
        picture.reset(FreeImage_ConvertTo32Bits(picture.get()));
    if (!picture)
        return std::nullopt;
    const unsigned largest = static_cast<unsigned>(std::max(width, height));
    std::vector<FreeImageBitmap> images;
    for (const unsigned side : IconSides(largest))
    {
        const auto shrink = [&](int length) {
            // For 256 x 100 at side 16, the height 6.25 rounds to 6; very thin pictures keep at
            // least one pixel.
            return std::max(1u, static_cast<unsigned>(std::lround(double(length) * side / largest)));
        };
        images.push_back(IconImage(picture.get(), orientation, shrink(width), shrink(height), side, cores));
        if (!images.back())
            return std::nullopt;
    }
    std::vector<FIBITMAP*> views;
    for (const FreeImageBitmap& image : images)
        views.push_back(image.get());
    return IconFileBytes(views);
}
