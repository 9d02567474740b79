/*
 * Chooses between the typed width and the picture's own by the request's width rule.
 */
#include "image/codec/PictureWidth.h"

#include <climits>

PictureWidth WidthForPicture(const ImageRequest& request, const std::optional<PixelSize>& upright)
{
    const int typed = ReadSizeField(request.widthText);
    if (!upright || upright->width > INT_MAX || request.width == ImageRequest::Width::AsTyped)
        return {typed, false};
    const int own = static_cast<int>(upright->width);
    if (request.width == ImageRequest::Width::OwnEach)
        return {own, false};
    // Own 800 against typed 1000 gives 800 and true; equal widths give the typed one and false.
    return own < typed ? PictureWidth{own, true} : PictureWidth{typed, false};
}
