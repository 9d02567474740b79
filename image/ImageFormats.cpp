#include "image/ImageFormats.h"

namespace
{
struct ImageFormat
{
    const char* label;
    FREE_IMAGE_FORMAT format;
};

constexpr ImageFormat kFormats[] = {
    {"PNG", FIF_PNG},   {"JPG", FIF_JPEG}, {"JPEG", FIF_JPEG}, {"WEBP", FIF_WEBP},
    {"ICO", FIF_ICO},   {"BMP", FIF_BMP},  {"XPM", FIF_XPM},   {"TIF", FIF_TIFF},
    {"TIFF", FIF_TIFF}, {"TGA", FIF_TARGA},
};
} // namespace

wxArrayString ImageFormatLabels()
{
    wxArrayString labels;
    for (const ImageFormat& format : kFormats)
        labels.Add(format.label);
    return labels;
}

FREE_IMAGE_FORMAT FormatFromLabel(const wxString& label)
{
    const wxString upper = label.Upper();
    for (const ImageFormat& format : kFormats)
        if (upper == format.label)
            return format.format;
    return FIF_UNKNOWN;
}

bool PreservesTransparency(FREE_IMAGE_FORMAT format)
{
    switch (format)
    {
    case FIF_ICO:
    case FIF_PNG:
    case FIF_TARGA:
    case FIF_TIFF:
    case FIF_WEBP:
        return true;
    default:
        return false;
    }
}

bool ExceedsIconArea(std::int64_t width, std::int64_t height)
{
    // Both factors fit in 32 bits when they come from a field or an image,
    // so the product of their magnitudes cannot overflow 64 bits.
    if (width <= 0 || height <= 0)
        return false;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxIconArea;
}
