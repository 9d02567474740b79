#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <wx/string.h>

#include "common/SourceFile.h"
#include "image/FreeImageInclude.h"
#include "image/ImageHeader.h"
#include "image/PixelSize.h"

PixelSize SizeOf(FIBITMAP* bitmap);

// How a picture is stored and which way up it is shown.
struct ImageLayout
{
    PixelSize stored;
    Orientation orientation = kUpright;

    PixelSize Upright() const { return UprightSize(stored, orientation); }
};

// The layout of the image in file, in the given format, from its header
// alone where the format allows: a JPEG's own markers, FreeImage's
// header-only load for the other formats that have one.
std::optional<ImageLayout> ReadImageLayout(FREE_IMAGE_FORMAT format, const std::filesystem::path& file);
// The same, read through an open source.
std::optional<ImageLayout> ReadImageLayout(FREE_IMAGE_FORMAT format, SourceFile& source);

// The size of the image in file as a viewer shows it, turned upright.
std::optional<PixelSize> ReadImageSize(FREE_IMAGE_FORMAT format, const std::filesystem::path& file);

// The same, the format told by the file name's extension.
std::optional<PixelSize> ImageSizeByExtension(const wxString& path);
// The size of an open source, the format told by the extension of its name.
std::optional<PixelSize> ImageSizeByExtension(const wxString& name, SourceFile& source);
