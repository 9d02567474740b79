#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <wx/string.h>

#include "image/FreeImageInclude.h"

struct PixelSize
{
    unsigned width = 0;
    unsigned height = 0;
};

PixelSize SizeOf(FIBITMAP* bitmap);

// The size of the image in file, in the given format. Reads only the header
// where FreeImage can, so a large photo costs no decode.
std::optional<PixelSize> ReadImageSize(FREE_IMAGE_FORMAT format, const std::filesystem::path& file);

// The same, the format told by the file name's extension.
std::optional<PixelSize> ImageSizeByExtension(const wxString& path);
