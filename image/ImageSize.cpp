#include "image/ImageSize.h"

#include "common/NativePath.h"
#include "image/FreeImageBitmap.h"
#include "image/FreeImageFile.h"

namespace
{
// FreeImage reads the pixels of a TIFF, or of a PNG with an eXIf chunk, as
// stored, and exposes neither's orientation.
Orientation StoredOrientation(FREE_IMAGE_FORMAT format, const std::filesystem::path& file)
{
    if (format == FIF_TIFF)
        return ReadTiffOrientation(file);
    if (format == FIF_PNG)
        return ReadPngOrientation(file);
    return kUpright;
}
} // namespace

PixelSize SizeOf(FIBITMAP* bitmap)
{
    return PixelSize{FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap)};
}

std::optional<ImageLayout> ReadImageLayout(FREE_IMAGE_FORMAT format, const std::filesystem::path& file)
{
    // FreeImage's header-only load of a progressive JPEG still decodes every
    // scan, a second or more for a large photo; the markers say it at once.
    if (format == FIF_JPEG)
        if (const std::optional<JpegHeader> header = ReadJpegHeader(file))
            return ImageLayout{header->stored, header->orientation};
    // Its header-only load parses every pixel row of an XPM as well.
    if (format == FIF_XPM)
        if (const std::optional<PixelSize> size = ReadXpmSize(file))
            return ImageLayout{*size, kUpright};

    const int flags = FreeImage_FIFSupportsNoPixels(format) ? FIF_LOAD_NOPIXELS : 0;
    const FreeImageBitmap bitmap(LoadImageFile(format, file, flags));
    if (!bitmap)
        return std::nullopt;
    return ImageLayout{SizeOf(bitmap.get()), StoredOrientation(format, file)};
}

std::optional<PixelSize> ReadImageSize(FREE_IMAGE_FORMAT format, const std::filesystem::path& file)
{
    const std::optional<ImageLayout> layout = ReadImageLayout(format, file);
    if (!layout)
        return std::nullopt;
    return layout->Upright();
}

std::optional<PixelSize> ImageSizeByExtension(const wxString& path)
{
    const std::filesystem::path file = FileSystemPath(path);
    return ReadImageSize(FileTypeByName(file), file);
}
