/*
 * Turns a source file into a bitmap with its size, orientation and colour profile. LoadSource
 * tries HEIF and JPEG XL first, then hands the rest to FreeImage through a SourceStream. Where
 * FreeImage can load a header alone, the layout is read and held against the pixel budget before
 * the pixels are decoded, and a CMYK JPEG branches off to libjpeg. An empty Source stands for
 * failure on each path.
 */
#include "image/codec/SourceLoading.h"

#include <memory>
#include <utility>

#include "common/NativePath.h"
#include "image/codec/CmykToSrgb.h"
#include "image/codec/FreeImageFile.h"
#include "image/codec/HeifImage.h"
#include "image/codec/HelperThreads.h"
#include "image/codec/ImageSize.h"
#include "image/codec/JpegRows.h"
#include "image/codec/JpegWhileDecoding.h"
#include "image/codec/JxlImage.h"
#include "image/codec/PixelBudget.h"
#include "image/codec/PngProfile.h"
#include "image/codec/ReducedDecode.h"
#include "image/codec/SourceStream.h"

namespace
{
// A PNG's profile is read from the file itself, any other format's from the decoded bitmap, which
// must therefore still carry it.
std::optional<ColourProfile> SourceProfile(FREE_IMAGE_FORMAT format, FIBITMAP* image, const SourceFile& file)
{
    return UsableProfile(image, format == FIF_PNG ? ReadPngProfile(ReadFromSource(file)) : ProfileOnBitmap(image));
}

// libheif checks the size from the file's boxes before decoding.
Source LoadHeif(const SourceFile& file, unsigned cores)
{
    FreeImageBitmap image = DecodeHeif(file, kMaxPixels, ThreadCount(cores));
    if (!image)
        return {};
    const PixelSize size = SizeOf(image.get());
    std::optional<ColourProfile> profile = UsableProfile(image.get(), ProfileOnBitmap(image.get()));
    return {std::move(image), size, kUpright, std::move(profile)};
}

// FreeImage only inverts a CMYK JPEG's samples: its rows come from libjpeg
// through their profile instead, with the metadata of FreeImage's load.
// None for a JPEG that is not CMYK.
std::optional<Source> LoadCmykJpeg(const SourceFile& file, const ImageLayout& layout, int targetWidth)
{
    // The scale comes from the same rule as the load flags below, so rows and header are asked for
    // the same reduction.
    const std::unique_ptr<JpegRows> rows = JpegRows::Open(file, JpegLoadScale(layout.Upright(), targetWidth));
    if (!rows || !rows->IsCmyk())
        return std::nullopt;
    const int flags = LoadFlags(FIF_JPEG, layout.Upright(), targetWidth);
    const FreeImageBitmap header = JpegHeaderBitmap(file, flags);
    const PixelSize size = rows->Size();
    FreeImageBitmap image(FreeImage_Allocate(int(size.width), int(size.height), 24, FI_RGBA_RED_MASK,
                                             FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!header || !image)
        return Source{};
    // FreeImage keeps the bottom row first, so row 0 from libjpeg goes to scan line height - 1.
    for (unsigned y = 0; y < size.height; ++y)
        if (BYTE* row = FreeImage_GetScanLine(image.get(), int(size.height - 1 - y)); !rows->Read(1, &row))
            return Source{};
    // Asked for only after the last row has been read, since the late markers come from the row
    // reader. If this second header load fails, the metadata of the first serves.
    const FreeImageBitmap whole = JpegHeaderBitmap(file, flags, rows->LateMarkers());
    FreeImage_CloneMetadata(image.get(), whole ? whole.get() : header.get());
    // The pixels are no longer CMYK, so the profile tag cloned with the metadata must not stay; a
    // null tag deletes the key.
    FreeImage_SetMetadata(FIMD_EXIF_MAIN, image.get(), "InterColorProfile", nullptr);
    return Source{std::move(image), layout.Upright(), layout.orientation, std::nullopt};
}

// libjxl checks the size from the header before decoding.
Source LoadJxl(const SourceFile& file, unsigned cores)
{
    FreeImageBitmap image = DecodeJxl(file, kMaxPixels, cores);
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
    const FREE_IMAGE_FORMAT byName = FileTypeByName(FileSystemPath(path));
    if (bySignature == FIF_TIFF && byName == FIF_RAW)
        return FIF_RAW;
    return bySignature != FIF_UNKNOWN ? bySignature : byName;
}

Source LoadSource(FREE_IMAGE_FORMAT format, const SourceFile& file, int targetWidth, unsigned cores)
{
    // Both checks look at the file, not at the format, and must come before the test below, which
    // would turn away a format FreeImage does not know.
    if (IsHeif(file))
        return LoadHeif(file, cores);
    if (IsJxl(file))
        return LoadJxl(file, cores);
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
    // The budget is held against the full stored size, even for a JPEG that would be decoded
    // smaller.
    if (!layout || !WithinPixelBudget(layout->stored))
        return {};
    // No value means the JPEG is not CMYK and loading goes on below; an empty Source means a CMYK
    // one failed, and is returned without trying FreeImage's inverted samples.
    if (format == FIF_JPEG)
        if (std::optional<Source> cmyk = LoadCmykJpeg(file, *layout, targetWidth))
            return std::move(*cmyk);
    const PixelSize upright = layout->Upright();
    const int flags = LoadFlags(format, upright, targetWidth);
    FreeImageBitmap image(stream.Load(format, flags));
    // Done before the profile is looked up, so that the lookup sees the converted bitmap; a null
    // result is caught by the check below.
    if (image && IsCmykBitmap(image.get()))
        image = CmykBitmapToSrgb(image.get());
    if (!image)
        return {};
    std::optional<ColourProfile> profile = SourceProfile(format, image.get(), file);
    // LibRaw develops the picture upright, whatever the files declare.
    if (format == FIF_RAW)
    {
        const PixelSize developed = SizeOf(image.get());
        return {std::move(image), developed, kUpright, std::move(profile)};
    }
    // The size is the source's, not the bitmap's: a 6000 x 4000 JPEG loaded for a width of 90 is
    // decoded at a quarter, 1500 x 1000, but still reports 6000 x 4000. The rows are not turned
    // here; the orientation goes along for the caller.
    return {std::move(image), upright, layout->orientation, std::move(profile)};
}
