#pragma once

#include <optional>

#include "common/PixelSize.h"
#include "image/ImageRequest.h"

// The width one picture of a request is scaled to, by the request's width
// rule and the picture's own upright size (none when its header cannot be
// read: the width field is then taken as typed).
struct PictureWidth
{
    int width = 0;
    // The picture keeps its own width because it is narrower than the width
    // typed: the user is told, as the batch's summary counts them.
    bool keptOwn = false;
};

PictureWidth WidthForPicture(const ImageRequest& request, const std::optional<PixelSize>& upright);
