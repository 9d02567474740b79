#pragma once

#include <optional>

#include <wx/string.h>

#include "common/SourceFile.h"
#include "image/FreeImageInclude.h"
#include "image/codec/ImageHeader.h"
#include "common/PixelSize.h"

PixelSize SizeOf(FIBITMAP* bitmap);

// How a picture is stored and which way up it is shown.
struct ImageLayout
{
    PixelSize stored;
    Orientation orientation = kUpright;

    PixelSize Upright() const { return UprightSize(stored, orientation); }
};

// The layout of the image in the open file, in the given format, from its
// header alone where the format allows: a JPEG's own markers, FreeImage's
// header-only load for the other formats that have one.
std::optional<ImageLayout> ReadImageLayout(FREE_IMAGE_FORMAT format, const SourceFile& file);

// The size of the image in the open file as a viewer shows it, turned upright.
std::optional<PixelSize> ReadImageSize(FREE_IMAGE_FORMAT format, const SourceFile& file);

// The same for a source already open, named `name`, the format told by its
// name's extension (HEIF and AVIF by their first bytes); none when it is not
// open.
std::optional<PixelSize> ImageSizeByExtension(const wxString& name, const SourceFile& file);
