#pragma once

#include <optional>

#include <wx/string.h>

#include "common/SourceFile.h"
#include "image/FreeImageInclude.h"
#include "common/PixelSize.h"
#include "image/codec/ColourProfile.h"
#include "image/codec/FreeImageBitmap.h"
#include "image/codec/ImageHeader.h"

// Loading a source whole, by whichever library reads its format.

// A decoded source, the size as a viewer shows its file (larger than the
// bitmap's after a reduced decode) and the way its stored rows must turn.
struct Source
{
    FreeImageBitmap image;
    PixelSize size;
    Orientation orientation = kUpright;
    std::optional<ColourProfile> profile;
};

// The file's signature decides; the extension only when the signature is
// unknown, or when it is a TIFF's: most camera files (DNG, CR2, NEF, ARW)
// are TIFF files, in which FreeImage's TIFF reader would find only the
// small preview, and their names tell them apart.
FREE_IMAGE_FORMAT SourceFormat(const SourceFile& file, const wxString& path);

// The source decoded, a JPEG at the reduced size a result `targetWidth` wide
// allows, a CMYK one in sRGB; no image when it cannot be read or is beyond
// the pixel budget, which its header tells before any pixel is allocated.
// Decoders that run threads of their own (libjxl's, libheif's) keep up to
// `cores` busy.
Source LoadSource(FREE_IMAGE_FORMAT format, const SourceFile& file, int targetWidth, unsigned cores);
