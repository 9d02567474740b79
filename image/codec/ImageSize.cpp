#include "image/codec/ImageSize.h"

#include "common/NativePath.h"
#include "image/codec/FreeImageBitmap.h"
#include "image/codec/FreeImageFile.h"
#include "image/codec/HeifImage.h"
#include "image/codec/JpegRows.h"
#include "image/codec/SourceStream.h"
#include "image/codec/JxlImage.h"

namespace
{
// FreeImage reads the pixels of a TIFF, or of a PNG with an eXIf chunk, as
// stored, and exposes neither's orientation, nor a camera file's.
Orientation StoredOrientation(FREE_IMAGE_FORMAT format, const SourceFile& file)
{
    if (format == FIF_TIFF)
        return ReadTiffOrientation(ReadFromSource(file));
    if (format == FIF_PNG)
        return ReadPngOrientation(ReadFromSource(file));
    // FreeImage's header-only load of a camera file gives the sensor's size.
    if (format == FIF_RAW)
        return ReadCameraOrientation(ReadFromSource(file));
    return kUpright;
}
} // namespace

PixelSize SizeOf(FIBITMAP* bitmap)
{
    return PixelSize{FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap)};
}

std::optional<ImageLayout> ReadImageLayout(FREE_IMAGE_FORMAT format, const SourceFile& file)
{
    // FreeImage's header-only load of a progressive JPEG still decodes every
    // scan, a second or more for a large photo, and first allocates the
    // coefficients of whatever frame the header declares, gigabytes before
    // the pixel budget could refuse it: the markers say the size at once.
    // Where stray bytes between them stop the walk, libjpeg's own header
    // reader, which skips them as its decoder does, says it, stored as is.
    if (format == FIF_JPEG)
    {
        if (const std::optional<JpegHeader> header = ReadJpegHeader(ReadFromSource(file)))
            return ImageLayout{header->stored, header->orientation};
        if (const std::optional<PixelSize> stored = JpegStoredSize(file))
            return ImageLayout{*stored, kUpright};
        return std::nullopt;
    }
    // Its header-only load parses every pixel row of an XPM as well.
    if (format == FIF_XPM)
        if (const std::optional<PixelSize> size = ReadXpmSize(ReadFromSource(file)))
            return ImageLayout{*size, kUpright};

    const int flags = FreeImage_FIFSupportsNoPixels(format) ? FIF_LOAD_NOPIXELS : 0;
    SourceStream stream = StreamForFreeImage(format, file);
    const FreeImageBitmap bitmap(stream.Load(format, flags));
    if (!bitmap)
        return std::nullopt;
    return ImageLayout{SizeOf(bitmap.get()), StoredOrientation(format, file)};
}

std::optional<PixelSize> ReadImageSize(FREE_IMAGE_FORMAT format, const SourceFile& file)
{
    const std::optional<ImageLayout> layout = ReadImageLayout(format, file);
    if (!layout)
        return std::nullopt;
    return layout->Upright();
}

std::optional<PixelSize> ImageSizeByExtension(const wxString& name, const SourceFile& file)
{
    if (!file.IsOpen())
        return std::nullopt;
    // Phone photos are HEIF whatever their name ends in.
    if (IsHeif(file))
        return ReadHeifSize(file);
    if (IsJxl(file))
        return ReadJxlSize(file);
    return ReadImageSize(FileTypeByName(FileSystemPath(name)), file);
}
