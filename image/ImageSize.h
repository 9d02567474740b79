#pragma once

#include <optional>

#include <wx/string.h>

struct PixelSize
{
    unsigned width = 0;
    unsigned height = 0;
};

// The size of the image at path, its format told by the file name's extension.
// Reads only the header where FreeImage can, so a large photo costs no decode.
std::optional<PixelSize> ImageSizeByExtension(const wxString& path);
