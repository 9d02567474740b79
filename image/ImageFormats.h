#pragma once

#include <cstdint>
#include <optional>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "image/FreeImageInclude.h"

// The longest side an icon's directory can record (a byte, 0 for 256): the
// ICO entry's size limit.
constexpr unsigned kLargestIconSide = 256;

// One entry of the image dialog's list and what the conversion does for it.
struct ImageFormat
{
    const char* label;
    FREE_IMAGE_FORMAT format;
    // Targets that store alpha keep it; all others are flattened onto white.
    bool keepsTransparency;
    // The largest result is sideLimit x sideLimit pixels; what counts is the
    // area, so 1000 x 10 passes. None for formats without a size limit.
    std::optional<unsigned> sideLimit;
    // The writer's flags. PNG uses zlib's fastest level: the same pixels as
    // the default level, in about half the time and, on photos, a little
    // smaller.
    int saveFlags;
    // Whether the format carries a colour profile; the pixels of a picture
    // with one are turned into sRGB for formats that do not.
    bool holdsColourProfile;
};

// The labels of the image dialog's list, in the order it shows them.
wxArrayString ImageFormatLabels();

// The file dialog's wildcard: first every format the dialog reads (each
// target's extension, then the formats read but not written: HEIC/HEIF, AVIF
// and JPEG XL photos, camera files, GIF), then each of those alone.
wxString ImageSourceWildcard();

// Whether a file with this extension (any case, without the dot) is a
// picture the image dialog takes, as its file dialog lists them.
bool IsImageExtension(const wxString& extension);
// The same for a file's name or path.
bool IsImageFileName(const wxString& name);

// The format for a label, whatever its case ("jpg" and "JPG" alike); null for
// a label the list does not have.
const ImageFormat* FindImageFormat(const wxString& label);

// Whether a result of width x height is larger than the format allows.
bool ExceedsSizeLimit(const ImageFormat& format, std::int64_t width, std::int64_t height);
