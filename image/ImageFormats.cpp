#include "image/ImageFormats.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <wx/filename.h>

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
// Read, never written: HEIF and AVIF through libheif, JPEG XL through libjxl,
// camera files through FreeImage's LibRaw, and GIF through FreeImage.
constexpr const char* kReadOnlyExtensions[] = {"heic", "heif", "avif", "jxl", "dng", "cr2", "cr3",
                                               "nef",  "arw",  "raf",  "orf", "rw2", "gif"};

// Every extension the image dialog reads: the targets' in the list's order,
// then those only read.
std::vector<wxString> ReadExtensions()
{
    std::vector<wxString> extensions;
    for (const ImageFormat& format : kFormats)
        extensions.push_back(wxString(format.label).Lower());
    extensions.insert(extensions.end(), std::begin(kReadOnlyExtensions), std::end(kReadOnlyExtensions));
    return extensions;
}

wxString Filter(const wxString& description, const wxString& patterns)
{
    return description + " (" + patterns + ")|" + patterns;
}
} // namespace

wxString ImageSourceWildcard()
{
    const std::vector<wxString> extensions = ReadExtensions();
    wxString all;
    for (const wxString& extension : extensions)
        all += (all.empty() ? "*." : ";*.") + extension;
    wxString wildcard = Filter("Tutti i formati letti", all);
    for (const wxString& extension : extensions)
        wildcard += "|" + Filter(extension.Upper(), "*." + extension);
    return wildcard;
}

bool IsImageExtension(const wxString& extension)
{
    const std::vector<wxString> extensions = ReadExtensions();
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const wxString& known) { return extension.IsSameAs(known, false); });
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

// The result points into the static table, so it stays valid for the whole run and is not the
// caller's to free.
const ImageFormat* FindImageFormat(const wxString& label)
{
    for (const ImageFormat& format : kFormats)
        if (label.IsSameAs(format.label, false))
            return &format;
    return nullptr;
}

bool ExceedsSizeLimit(const ImageFormat& format, std::int64_t width, std::int64_t height)
{
    // Sizes below 1 must leave here, since the casts below would turn a negative into a huge
    // number.
    if (!format.sideLimit || width <= 0 || height <= 0)
        return false;
    // Both factors fit in 32 bits when they come from a field or an image,
    // so the product of their magnitudes cannot overflow 64 bits.
    const std::uint64_t side = *format.sideLimit;
    // With a side of 256 the bound is 65536: 512 x 128 equals it and passes, 257 x 256 gives 65792
    // and exceeds it.
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > side * side;
}
