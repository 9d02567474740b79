#include "image/ImageFormats.h"

namespace
{
// Windows icons hold at most 256 x 256 pixels.
constexpr unsigned kIconSide = 256;

constexpr ImageFormat kFormats[] = {
    {"PNG", FIF_PNG, true, std::nullopt},    {"JPG", FIF_JPEG, false, std::nullopt},
    {"JPEG", FIF_JPEG, false, std::nullopt}, {"WEBP", FIF_WEBP, true, std::nullopt},
    {"ICO", FIF_ICO, true, kIconSide},       {"BMP", FIF_BMP, false, std::nullopt},
    {"XPM", FIF_XPM, false, std::nullopt},   {"TIF", FIF_TIFF, true, std::nullopt},
    {"TIFF", FIF_TIFF, true, std::nullopt},  {"TGA", FIF_TARGA, true, std::nullopt},
};
} // namespace

wxArrayString ImageFormatLabels()
{
    wxArrayString labels;
    for (const ImageFormat& format : kFormats)
        labels.Add(format.label);
    return labels;
}

const ImageFormat* FindImageFormat(const wxString& label)
{
    for (const ImageFormat& format : kFormats)
        if (label.IsSameAs(format.label, false))
            return &format;
    return nullptr;
}

bool ExceedsSizeLimit(const ImageFormat& format, std::int64_t width, std::int64_t height)
{
    if (!format.sideLimit || width <= 0 || height <= 0)
        return false;
    // Both factors fit in 32 bits when they come from a field or an image,
    // so the product of their magnitudes cannot overflow 64 bits.
    const std::uint64_t side = *format.sideLimit;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > side * side;
}
