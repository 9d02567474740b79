#include "image/ImageFormats.h"

#include <wx/filename.h>

#include "image/IconFile.h"

namespace
{
constexpr ImageFormat kFormats[] = {
    {"PNG", FIF_PNG, true, std::nullopt, PNG_Z_BEST_SPEED, true},
    {"JPG", FIF_JPEG, false, std::nullopt, 0, true},
    {"JPEG", FIF_JPEG, false, std::nullopt, 0, true},
    {"WEBP", FIF_WEBP, true, std::nullopt, 0, true},
    {"ICO", FIF_ICO, true, kLargestIconSide, 0, false},
    {"BMP", FIF_BMP, false, std::nullopt, 0, false},
    {"XPM", FIF_XPM, false, std::nullopt, 0, false},
    {"TIF", FIF_TIFF, true, std::nullopt, 0, true},
    {"TIFF", FIF_TIFF, true, std::nullopt, 0, true},
    {"TGA", FIF_TARGA, true, std::nullopt, 0, false},
};
// Read through libheif, never written.
constexpr const char* kReadOnlyExtensions[] = {"heic", "heif", "avif"};

wxString ReadOnlyPatterns()
{
    wxString patterns;
    for (const char* extension : kReadOnlyExtensions)
        patterns += wxString(";*.") + extension;
    return patterns;
}
} // namespace

wxString ImageSourceWildcard()
{
    return "Immagini (*.png;*.jpg;*.jpeg;*.webp;*.ico;*.bmp;*.xpm;*.tif;*.tiff;*.tga" + ReadOnlyPatterns() +
           ")|*.bmp;*.xpm;*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.ico;*.tga;*.webp" + ReadOnlyPatterns();
}

bool IsImageExtension(const wxString& extension)
{
    if (FindImageFormat(extension))
        return true;
    for (const char* readOnly : kReadOnlyExtensions)
        if (extension.IsSameAs(readOnly, false))
            return true;
    return false;
}

wxArrayString ImageFormatLabels()
{
    wxArrayString labels;
    for (const ImageFormat& format : kFormats)
        labels.Add(format.label);
    return labels;
}

bool IsImageFileName(const wxString& name)
{
    return IsImageExtension(wxFileName(name).GetExt());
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
