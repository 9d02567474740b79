#include "image/ImageSize.h"

#include "common/NativePath.h"
#include "image/FreeImageBitmap.h"
#include "image/FreeImageFile.h"
#include "image/FreeImageSource.h"

namespace
{
// FreeImage reads the pixels of a TIFF, or of a PNG with an eXIf chunk, as
// stored, and exposes neither's orientation.
Orientation StoredOrientation(FREE_IMAGE_FORMAT format, const ReadAt& read)
{
    if (format == FIF_TIFF)
        return ReadTiffOrientation(read);
    if (format == FIF_PNG)
        return ReadPngOrientation(read);
    return kUpright;
}
} // namespace

PixelSize SizeOf(FIBITMAP* bitmap)
{
    return PixelSize{FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap)};
}

std::optional<ImageLayout> ReadImageLayout(FREE_IMAGE_FORMAT format, const std::filesystem::path& file)
{
    SourceFile source = SourceFile::OpenNative(file);
    if (!source.IsOpen())
        return std::nullopt;
    return ReadImageLayout(format, source);
}

std::optional<ImageLayout> ReadImageLayout(FREE_IMAGE_FORMAT format, SourceFile& source)
{
    const ReadAt read = ReaderOf(source);
    // FreeImage's header-only load of a progressive JPEG still decodes every
    // scan, a second or more for a large photo; the markers say it at once.
    if (format == FIF_JPEG)
        if (const std::optional<JpegHeader> header = ReadJpegHeader(read))
            return ImageLayout{header->stored, header->orientation};
    // Its header-only load parses every pixel row of an XPM as well.
    if (format == FIF_XPM)
        if (const std::optional<PixelSize> size = ReadXpmSize(read))
            return ImageLayout{*size, kUpright};

    const int flags = FreeImage_FIFSupportsNoPixels(format) ? FIF_LOAD_NOPIXELS : 0;
    const FreeImageBitmap bitmap(LoadImageFile(format, source, flags));
    if (!bitmap)
        return std::nullopt;
    return ImageLayout{SizeOf(bitmap.get()), StoredOrientation(format, read)};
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
    SourceFile source = SourceFile::Open(path);
    return ImageSizeByExtension(path, source);
}

std::optional<PixelSize> ImageSizeByExtension(const wxString& name, SourceFile& source)
{
    const FREE_IMAGE_FORMAT format = FileTypeByName(FileSystemPath(name));
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
        return std::nullopt;
    const std::optional<ImageLayout> layout = ReadImageLayout(format, source);
    if (!layout)
        return std::nullopt;
    return layout->Upright();
}
