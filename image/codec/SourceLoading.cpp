#include "image/codec/SourceLoading.h"

#include <utility>

#include "common/NativePath.h"
#include "image/codec/FreeImageFile.h"
#include "image/codec/HeifImage.h"
#include "image/codec/ImageSize.h"
#include "image/codec/PixelBudget.h"
#include "image/codec/PngProfile.h"
#include "image/codec/ReducedDecode.h"
#include "image/codec/SourceStream.h"

namespace
{
std::optional<ColourProfile> SourceProfile(FREE_IMAGE_FORMAT format, FIBITMAP* image, const SourceFile& file)
{
    return UsableProfile(image, format == FIF_PNG ? ReadPngProfile(ReadFromSource(file)) : ProfileOnBitmap(image));
}

// libheif checks the size from the file's boxes before decoding.
Source LoadHeif(const SourceFile& file)
{
    FreeImageBitmap image = DecodeHeif(file, kMaxPixels);
    if (!image)
        return {};
    const PixelSize size = SizeOf(image.get());
    std::optional<ColourProfile> profile = UsableProfile(image.get(), ProfileOnBitmap(image.get()));
    return {std::move(image), size, kUpright, std::move(profile)};
}
} // namespace

FREE_IMAGE_FORMAT SourceFormat(const SourceFile& file, const wxString& path)
{
    const FREE_IMAGE_FORMAT bySignature = SourceStream(file).Type();
    return bySignature != FIF_UNKNOWN ? bySignature : FileTypeByName(FileSystemPath(path));
}

Source LoadSource(FREE_IMAGE_FORMAT format, const SourceFile& file, int targetWidth)
{
    if (IsHeif(file))
        return LoadHeif(file);
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
        return {};
    SourceStream stream = StreamForFreeImage(format, file);
    if (!FreeImage_FIFSupportsNoPixels(format))
    {
        // Formats without a header-only load are measured once decoded.
        FreeImageBitmap image(stream.Load(format, 0));
        if (!image)
            return {};
        const PixelSize size = SizeOf(image.get());
        if (!WithinPixelBudget(size))
            return {};
        std::optional<ColourProfile> profile = SourceProfile(format, image.get(), file);
        return {std::move(image), size, kUpright, std::move(profile)};
    }
    // The header alone, so that an oversized source is refused before its
    // pixels are allocated.
    const std::optional<ImageLayout> layout = ReadImageLayout(format, file);
    if (!layout || !WithinPixelBudget(layout->stored))
        return {};
    const PixelSize upright = layout->Upright();
    const int flags = LoadFlags(format, upright, targetWidth);
    FreeImageBitmap image(stream.Load(format, flags));
    if (!image)
        return {};
    std::optional<ColourProfile> profile = SourceProfile(format, image.get(), file);
    return {std::move(image), upright, layout->orientation, std::move(profile)};
}
