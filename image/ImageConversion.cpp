#include "image/ImageConversion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/wxcrt.h>

#include "common/NativePath.h"
#include "common/OutputFile.h"
#include "common/SourceFile.h"
#include "image/ColourProfile.h"
#include "image/FreeImageBitmap.h"
#include "image/FreeImageFile.h"
#include "image/HeifImage.h"
#include "image/IconFile.h"
#include "image/ImageFormats.h"
#include "image/ImageHeader.h"
#include "image/ImageOutcomes.h"
#include "image/ImageScaling.h"
#include "image/ImageSize.h"
#include "image/JpegRows.h"
#include "image/PngProfile.h"
#include "image/SourceStream.h"
#include "image/WebpWriter.h"
#include "image/codec/PictureWidth.h"

namespace
{
// The largest image, source or result, that a conversion decodes or makes.
// 2^28 pixels (268 megapixels) is well above the largest camera and scanner
// images (about 150 megapixels), yet one 32-bit bitmap of that size already
// takes 1 GiB and flattening holds up to three at once. Without a limit a
// typed width of 70000 makes FreeImage allocate 12 GB and run for minutes.
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 28;

using Ending = ImageEnding;

Outcome Message(Ending ending)
{
    return ImageOutcome(ending);
}

bool WithinPixelBudget(std::uint64_t width, std::uint64_t height)
{
    return width * height <= kMaxPixels;
}

bool WithinPixelBudget(PixelSize size)
{
    return WithinPixelBudget(size.width, size.height);
}

// The file's signature decides; the extension only when the signature is unknown.
FREE_IMAGE_FORMAT SourceFormat(const SourceFile& file, const wxString& path)
{
    const FREE_IMAGE_FORMAT bySignature = SourceStream(file).Type();
    return bySignature != FIF_UNKNOWN ? bySignature : FileTypeByName(FileSystemPath(path));
}

// The height follows the width at the image's own aspect ratio, truncated,
// and at least 1; the height field plays no part. None when it does not fit
// an int: such an image cannot be made, and a stand-in height would give a
// wrong picture reported as a success.
std::optional<int> OutputHeight(unsigned width, unsigned height, int targetWidth)
{
    const double scaled = std::trunc(static_cast<double>(height) / width * targetWidth);
    if (scaled > INT_MAX)
        return std::nullopt;
    return scaled >= 1.0 ? static_cast<int>(scaled) : 1;
}

// A JPEG need not be decoded whole to be shrunk: libjpeg can decode it at a
// half, a quarter or an eighth of its size, which costs a fraction of a full
// decode and leaves the Lanczos filter a fraction of the pixels. Its reduced
// decode is no Lanczos filter, though: it keeps only the coarsest detail of
// each 8 x 8 block, which leaves blocks and aliasing that the filter cannot
// remove unless the result is much smaller than the decode, the more so the
// sharper the photo. A JPEG is decoded at 1/k of its size only when the
// result's longer side is at most 1/(k * margin) of the source's, with the
// margin the least that kept every measured photo's result at 55 dB or more
// against a float reference (scripts/bench-reduced-decode.sh). A half needs a
// margin of 32, so it never applies where a quarter does not already; an
// eighth stays below 55 dB at every margin measured (up to 16).
struct ReducedDecode
{
    unsigned scale;
    unsigned margin;
};
constexpr ReducedDecode kReducedDecodes[] = {{4, 16}};

// The k of the JPEG decode at 1/k for an upright result of `width` x `height`.
unsigned JpegDecodeScale(PixelSize upright, int width, int height)
{
    const std::uint64_t source = std::max(upright.width, upright.height);
    const std::uint64_t result = static_cast<std::uint64_t>(std::max(width, height));
    for (const ReducedDecode& reduced : kReducedDecodes)
        if (result * reduced.scale * reduced.margin <= source)
            return reduced.scale;
    return 1;
}

// libjpeg's accurate integer DCT instead of its fast one: the fast one's
// rounding shows in the result.
constexpr int kJpegDct = JPEG_ACCURATE;

// Given a length in the upper 16 bits of the flags, FreeImage decodes a JPEG
// at the smallest of its reduced sizes whose longer side is at least that
// long: the source's longer side over k gives the decode at 1/k.
int LoadFlags(FREE_IMAGE_FORMAT format, PixelSize uprightSize, int targetWidth)
{
    if (format != FIF_JPEG)
        return 0;
    const std::optional<int> targetHeight = OutputHeight(uprightSize.width, uprightSize.height, targetWidth);
    if (!targetHeight)
        return kJpegDct;
    const unsigned scale = JpegDecodeScale(uprightSize, targetWidth, *targetHeight);
    if (scale == 1)
        return kJpegDct;
    // A JPEG side is at most 65535 pixels, so the hint fits in 16 bits.
    return kJpegDct | static_cast<int>(std::max(uprightSize.width, uprightSize.height) / scale << 16);
}

// A decoded source, the size as a viewer shows its file (larger than the
// bitmap's after a reduced decode) and the way its stored rows must turn.
struct Source
{
    FreeImageBitmap image;
    PixelSize size;
    Orientation orientation = kUpright;
    std::optional<ColourProfile> profile;
};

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

// The EXIF block that JPEG and WebP outputs carry over would otherwise tell
// viewers to turn the already upright picture once more.
void MarkBitmapExifUpright(FIBITMAP* bitmap)
{
    FITAG* exif = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_RAW, bitmap, "ExifRaw", &exif) || !exif)
        return;
    const auto* value = static_cast<const std::uint8_t*>(FreeImage_GetTagValue(exif));
    std::vector<std::uint8_t> bytes(value, value + FreeImage_GetTagLength(exif));
    if (MarkExifUpright(bytes.data(), bytes.size()))
        FreeImage_SetTagValue(exif, bytes.data());
}

// Flips and turns the stored rows so that the picture stands as it was
// taken. Each orientation is a mirror image or not, then a turn, in
// FreeImage's counter-clockwise degrees.
FreeImageBitmap TurnUpright(FreeImageBitmap image, Orientation orientation)
{
    struct Turn
    {
        bool mirror;
        double degrees;
    };
    static constexpr Turn kTurns[] = {
        {false, 0}, {true, 0}, {false, 180}, {true, 180}, {true, 90}, {false, -90}, {true, -90}, {false, 90},
    };
    if (orientation == kUpright)
        return image;
    MarkBitmapExifUpright(image.get());
    const Turn turn = kTurns[orientation - 1];
    if (turn.mirror && !FreeImage_FlipHorizontal(image.get()))
        return nullptr;
    if (turn.degrees == 0)
        return image;
    return FreeImageBitmap(FreeImage_Rotate(image.get(), turn.degrees));
}

// Scales the picture as stored, then turns it upright to `width` x `height`:
// turning the result costs a fraction of turning the whole decoded photo and
// needs no second copy of it.
FreeImageBitmap ScaleUpright(FreeImageBitmap image, Orientation orientation, int width, int height, unsigned cores)
{
    const bool quarter = SwapsSides(orientation);
    image = ScaleWithLanczos(std::move(image), quarter ? height : width, quarter ? width : height, cores,
                             quarter ? TurnAfter::Quarter : TurnAfter::None);
    if (!image)
        return image;
    return TurnUpright(std::move(image), orientation);
}

bool IsStandard32Bits(FIBITMAP* bitmap)
{
    return FreeImage_GetImageType(bitmap) == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 32;
}

// The picture scaled to `width` x `height` and centred on a transparent
// square of side `side`.
FreeImageBitmap IconImage(FIBITMAP* picture, Orientation orientation, unsigned width, unsigned height, unsigned side,
                          unsigned cores)
{
    FreeImageBitmap scaled =
        ScaleUpright(FreeImageBitmap(FreeImage_Clone(picture)), orientation, int(width), int(height), cores);
    if (!scaled)
        return scaled;
    FreeImageBitmap square(
        FreeImage_Allocate(int(side), int(side), 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!square || !FreeImage_Paste(square.get(), scaled.get(), int(side - width) / 2, int(side - height) / 2, 256))
        return nullptr;
    return square;
}

// The icon file of the picture at `width` x `height`: that size on a square
// of its longer side, and every smaller standard side, each scaled from the
// picture itself so that the small ones are as sharp as the filter makes them.
std::optional<std::vector<std::uint8_t>> MakeIcon(FreeImageBitmap picture, Orientation orientation, int width,
                                                  int height, unsigned cores)
{
    if (!IsStandard32Bits(picture.get()))
        picture.reset(FreeImage_ConvertTo32Bits(picture.get()));
    if (!picture)
        return std::nullopt;
    const unsigned largest = static_cast<unsigned>(std::max(width, height));
    std::vector<FreeImageBitmap> images;
    for (const unsigned side : IconSides(largest))
    {
        const auto shrink = [&](int length) {
            return std::max(1u, static_cast<unsigned>(std::lround(double(length) * side / largest)));
        };
        images.push_back(IconImage(picture.get(), orientation, shrink(width), shrink(height), side, cores));
        if (!images.back())
            return std::nullopt;
    }
    std::vector<FIBITMAP*> views;
    for (const FreeImageBitmap& image : images)
        views.push_back(image.get());
    return IconFileBytes(views);
}

// In a BMP file the fourth byte of a 32-bit pixel is padding that writers
// leave at zero, but FreeImage reads it as alpha: such a file is opaque.
bool IsZeroPaddedBmp(FIBITMAP* bitmap, FREE_IMAGE_FORMAT sourceFormat)
{
    if (sourceFormat != FIF_BMP || !IsStandard32Bits(bitmap))
        return false;
    const unsigned width = FreeImage_GetWidth(bitmap);
    for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y)
    {
        const auto* pixels = reinterpret_cast<const RGBQUAD*>(FreeImage_GetScanLine(bitmap, y));
        for (unsigned x = 0; x < width; ++x)
            if (pixels[x].rgbReserved != 0)
                return false;
    }
    return true;
}

// A float or 32-bit integer greyscale image also has 32 bits per pixel: only
// a standard bitmap counts as carrying alpha because of its 32 bits.
bool HasAlpha(FIBITMAP* bitmap, FREE_IMAGE_FORMAT sourceFormat)
{
    if (IsZeroPaddedBmp(bitmap, sourceFormat))
        return false;
    return FreeImage_IsTransparent(bitmap) || IsStandard32Bits(bitmap) ||
           FreeImage_GetColorType(bitmap) == FIC_RGBALPHA;
}

BYTE FloatToByte(float value)
{
    if (value >= 1.0f)
        return 255;
    return value > 0.0f ? static_cast<BYTE>(value * 255.0f + 0.5f) : 0;
}

// FreeImage has no conversion from float colour to 8 bits per channel other
// than tone mapping, which changes the picture; this is the inverse of its
// own 8-bit to float conversion, clamped to the range 0 to 1.
FreeImageBitmap FloatColourToBytes(FIBITMAP* source)
{
    const bool alpha = FreeImage_GetImageType(source) == FIT_RGBAF;
    const unsigned channels = alpha ? 4 : 3;
    const unsigned width = FreeImage_GetWidth(source);
    const unsigned height = FreeImage_GetHeight(source);
    FreeImageBitmap result(
        FreeImage_Allocate(width, height, alpha ? 32 : 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!result)
        return result;
    for (unsigned y = 0; y < height; ++y)
    {
        const auto* in = reinterpret_cast<const float*>(FreeImage_GetScanLine(source, y));
        BYTE* out = FreeImage_GetScanLine(result.get(), y);
        for (unsigned x = 0; x < width; ++x, in += channels, out += channels)
        {
            out[FI_RGBA_RED] = FloatToByte(in[0]);
            out[FI_RGBA_GREEN] = FloatToByte(in[1]);
            out[FI_RGBA_BLUE] = FloatToByte(in[2]);
            if (alpha)
                out[FI_RGBA_ALPHA] = FloatToByte(in[3]);
        }
    }
    return result;
}

// Float grey by the same rule as float colour.
FreeImageBitmap FloatGreyToBytes(FIBITMAP* source)
{
    const unsigned width = FreeImage_GetWidth(source);
    const unsigned height = FreeImage_GetHeight(source);
    FreeImageBitmap result(FreeImage_Allocate(width, height, 8));
    if (!result)
        return result;
    RGBQUAD* palette = FreeImage_GetPalette(result.get());
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    for (unsigned y = 0; y < height; ++y)
    {
        const auto* in = reinterpret_cast<const float*>(FreeImage_GetScanLine(source, y));
        BYTE* out = FreeImage_GetScanLine(result.get(), y);
        for (unsigned x = 0; x < width; ++x)
            out[x] = FloatToByte(in[x]);
    }
    return result;
}

// 16-bit and float images as 8 bits per channel: one channel becomes 8-bit
// grey, colour 24 bits or, with alpha, 32 bits. Each pixel keeps its value:
// 16-bit channels by their high byte, float ones clamped to 0..1. (FreeImage's
// own standard-type conversion would stretch the image's range to 0..255 and
// so brighten a picture that does not span the whole range.)
FreeImageBitmap ToStandardBitmap(FIBITMAP* bitmap)
{
    switch (FreeImage_GetImageType(bitmap))
    {
    case FIT_UINT16:
        return FreeImageBitmap(FreeImage_ConvertTo8Bits(bitmap));
    case FIT_FLOAT:
        return FloatGreyToBytes(bitmap);
    case FIT_RGB16:
        return FreeImageBitmap(FreeImage_ConvertTo24Bits(bitmap));
    case FIT_RGBA16:
        return FreeImageBitmap(FreeImage_ConvertTo32Bits(bitmap));
    case FIT_RGBF:
    case FIT_RGBAF:
        return FloatColourToBytes(bitmap);
    default:
        return FreeImageBitmap(FreeImage_ConvertToStandardType(bitmap, TRUE));
    }
}

FreeImageBitmap FlattenOntoWhite(FIBITMAP* source)
{
    RGBQUAD white{0xFF, 0xFF, 0xFF, 0};
    FreeImageBitmap flat(FreeImage_Composite(source, FALSE, &white, nullptr));
    if (!flat)
    {
        // The composite takes only 8 and 32 bits per pixel.
        const FreeImageBitmap rgba(FreeImage_ConvertTo32Bits(source));
        if (rgba)
            flat.reset(FreeImage_Composite(rgba.get(), FALSE, &white, nullptr));
    }
    if (!flat)
        flat.reset(FreeImage_ConvertTo24Bits(source));
    return flat;
}

// Keeps alpha as 32 bits where the target stores it; a 32-bit bitmap is used
// as it is, and a type that the target stores but that has no 32-bit form
// (float colour with alpha, for TIFF) goes on as loaded.
FreeImageBitmap KeepAlpha(FreeImageBitmap source)
{
    if (IsStandard32Bits(source.get()))
        return source;
    FreeImageBitmap rgba(FreeImage_ConvertTo32Bits(source.get()));
    return rgba ? std::move(rgba) : std::move(source);
}

// Brings the pixels into a form the target stores; null when that fails.
FreeImageBitmap PreparePixels(FreeImageBitmap source, FREE_IMAGE_FORMAT sourceFormat, const ImageFormat& target)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(source.get());
    if (type != FIT_BITMAP && !FreeImage_FIFSupportsExportType(target.format, type))
    {
        source = ToStandardBitmap(source.get());
        if (!source)
            return source;
    }
    if (HasAlpha(source.get(), sourceFormat))
        return target.keepsTransparency ? KeepAlpha(std::move(source)) : FlattenOntoWhite(source.get());
    if (FreeImage_GetBPP(source.get()) == 24)
        return source;
    // 16-bit grey and float grey have no 24-bit form; the target stores them.
    FreeImageBitmap rgb(FreeImage_ConvertTo24Bits(source.get()));
    return rgb ? std::move(rgb) : std::move(source);
}

// FreeImage's writers reach the output through these hooks. The PNG and TIFF
// writers ignore what a write returns; the output remembers a short one.
unsigned DLL_CALLCONV WriteToOutput(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0)
        return 0;
    return static_cast<unsigned>(static_cast<OutputFile*>(handle)->Write(buffer, size_t(size) * count) / size);
}

unsigned DLL_CALLCONV ReadFromOutput(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0)
        return 0;
    return static_cast<unsigned>(static_cast<OutputFile*>(handle)->Read(buffer, size_t(size) * count) / size);
}

int DLL_CALLCONV SeekInOutput(fi_handle handle, long offset, int origin)
{
    auto* output = static_cast<OutputFile*>(handle);
    const std::int64_t base = origin == SEEK_CUR ? output->Tell() : origin == SEEK_END ? output->Length() : 0;
    return base >= 0 && output->Seek(base + offset) ? 0 : -1;
}

long DLL_CALLCONV TellOutput(fi_handle handle)
{
    return static_cast<long>(static_cast<OutputFile*>(handle)->Tell());
}

// WebP goes through libwebp itself, at its default effort (see WebpWriter.h).
bool WriteImage(FIBITMAP* image, const ImageFormat& format, OutputFile& output)
{
    if (format.format == FIF_WEBP)
        return WriteWebp(image, format.saveFlags, output);
    FreeImageIO io{ReadFromOutput, WriteToOutput, SeekInOutput, TellOutput};
    return FreeImage_SaveToHandle(format.format, image, &io, &output, format.saveFlags);
}

bool SaveBytes(const std::vector<std::uint8_t>& bytes, OutputFile& output)
{
    return output.IsOpen() && output.Write(bytes.data(), bytes.size()) == bytes.size() && output.Complete();
}

bool Save(FreeImageBitmap image, const ImageFormat& format, OutputFile& output)
{
    if (!output.IsOpen())
        return false;
    return WriteImage(image.get(), format, output) && output.Complete();
}

// The source's profile goes into formats that carry one; for the others the
// pixels are turned into sRGB, which is what viewers assume without one.
void ApplyProfile(FIBITMAP* image, const std::optional<ColourProfile>& profile, const ImageFormat& target)
{
    if (target.holdsColourProfile)
    {
        SetProfile(image, profile);
        return;
    }
    if (profile)
        ConvertToSrgb(image, *profile);
    SetProfile(image, std::nullopt);
}

// An icon has no side above 256: a picture that passed the area test with a
// longer side (1000 x 10) cannot be one.
Outcome ConvertToIcon(FreeImageBitmap image, Orientation orientation, const std::optional<ColourProfile>& profile,
                      int width, int height, unsigned cores, OutputFile& output, const ProgressObserver& progress)
{
    if (static_cast<unsigned>(std::max(width, height)) > kLargestIconSide)
        return Message(Ending::IconTooLarge);
    // Icons hold no profile.
    if (profile)
        ConvertToSrgb(image.get(), *profile);
    SetProfile(image.get(), std::nullopt);
    const std::optional<std::vector<std::uint8_t>> icon = MakeIcon(std::move(image), orientation, width, height, cores);
    if (!icon)
        return Message(Ending::CannotResize);
    ReportProgress(progress, Stage::Writing);
    if (!SaveBytes(*icon, output))
        return Message(Ending::WriteFailed);
    return Message(Ending::Converted);
}

Outcome SaveScaled(FreeImageBitmap image, const std::optional<ColourProfile>& profile, const ImageFormat& target,
                   OutputFile& output, const ProgressObserver& progress)
{
    if (!image)
        return Message(Ending::CannotResize);
    ApplyProfile(image.get(), profile, target);
    ReportProgress(progress, Stage::Writing);
    if (!Save(std::move(image), target, output))
        return Message(Ending::WriteFailed);
    return Message(Ending::Converted);
}

// Everything FreeImage's JPEG loader puts on a bitmap but the pixels (size,
// resolution, EXIF and the other metadata, the colour profile), from the
// markers before the first scan, and any `late` ones met after it put before
// it: its header-only load of the whole file would decode every scan of a
// progressive one. None when the markers are not found within a sane length.
constexpr std::uint64_t kLargestJpegHeaders = 16 << 20;

FreeImageBitmap JpegHeaderBitmap(const SourceFile& file, int flags, const std::vector<BYTE>& late = {})
{
    const std::optional<JpegScanHeader> scan = FirstJpegScanHeader(ReadFromSource(file));
    if (!scan || scan->end + late.size() > kLargestJpegHeaders)
        return nullptr;
    std::vector<BYTE> headers(static_cast<std::size_t>(scan->end));
    if (file.ReadAt(0, headers.data(), headers.size()) != headers.size())
        return nullptr;
    headers.insert(headers.begin() + std::ptrdiff_t(scan->start), late.begin(), late.end());
    const std::unique_ptr<FIMEMORY, decltype(&FreeImage_CloseMemory)> memory(
        FreeImage_OpenMemory(headers.data(), static_cast<DWORD>(headers.size())), FreeImage_CloseMemory);
    return FreeImageBitmap(FreeImage_LoadFromMemory(FIF_JPEG, memory.get(), FIF_LOAD_NOPIXELS | flags));
}

// A JPEG that is only made smaller is scaled band by band, in its first
// pass, while libjpeg decodes the next band: the decode and the filter run
// side by side and the whole decoded photo is never held. The pixels and
// metadata are those of FreeImage's load scaled whole. None where this way
// does not apply, or for a file it does not take, which then goes through
// FreeImage's load.
std::optional<Outcome> ConvertJpegWhileDecoding(const SourceFile& file, int width, unsigned cores,
                                                const ImageFormat& target, OutputFile& output,
                                                const ProgressObserver& progress)
{
    const std::optional<ImageLayout> layout = ReadImageLayout(FIF_JPEG, file);
    if (!layout || !WithinPixelBudget(layout->stored))
        return std::nullopt;
    const PixelSize upright = layout->Upright();
    const std::optional<int> height = OutputHeight(upright.width, upright.height, width);
    if (!height || static_cast<unsigned>(width) > upright.width)
        return std::nullopt;
    const unsigned scale = JpegDecodeScale(upright, width, *height);
    FreeImageBitmap header = JpegHeaderBitmap(file, LoadFlags(FIF_JPEG, upright, width));
    const std::unique_ptr<JpegRows> rows = JpegRows::Open(file, scale);
    // Scaled as stored, then turned, as ScaleUpright does.
    const bool quarter = SwapsSides(layout->orientation);
    const int storedWidth = quarter ? *height : width;
    const int storedHeight = quarter ? width : *height;
    if (!header || !rows || rows->Size().width != FreeImage_GetWidth(header.get()) ||
        rows->Size().height != FreeImage_GetHeight(header.get()) ||
        static_cast<unsigned>(storedWidth) > rows->Size().width ||
        static_cast<unsigned>(storedHeight) > rows->Size().height)
        return std::nullopt;
    const std::optional<ColourProfile> profile = UsableProfile(header.get(), ProfileOnBitmap(header.get()));
    // FreeImage drops a profile in the EXIF of a CMYK picture it turns into RGB.
    if (rows->IsCmyk())
        FreeImage_SetMetadata(FIMD_EXIF_MAIN, header.get(), "InterColorProfile", nullptr);

    ReportProgress(progress, Stage::Converting);
    const auto read = [&rows](unsigned count, BYTE* const* into) { return rows->Read(count, into); };
    FreeImageBitmap image = ScaleRowsWithLanczos(read, rows->Size(), storedWidth, storedHeight, header.get(), cores,
                                                 quarter ? TurnAfter::Quarter : TurnAfter::None);
    if (!image)
        return Message(Ending::UnreadableSource);
    // FreeImage's own load keeps the metadata of markers met between scans.
    if (const std::vector<BYTE>& late = rows->LateMarkers(); !late.empty())
        if (const FreeImageBitmap whole = JpegHeaderBitmap(file, LoadFlags(FIF_JPEG, upright, width), late))
            FreeImage_CloneMetadata(image.get(), whole.get());
    return SaveScaled(TurnUpright(std::move(image), layout->orientation), profile, target, output, progress);
}

Outcome ConvertImageAtWidth(const ImageRequest& request, int width, const ImageFormat& target, SourceFile& file,
                            OutputFile& output, const ProgressObserver& progress)
{
    const FREE_IMAGE_FORMAT sourceFormat = SourceFormat(file, request.sourcePath);
    if (sourceFormat == FIF_JPEG && target.format != FIF_ICO)
        if (std::optional<Outcome> outcome =
                ConvertJpegWhileDecoding(file, width, request.cores, target, output, progress))
            return *outcome;
    Source source = LoadSource(sourceFormat, file, width);
    if (!source.image)
        return Message(Ending::UnreadableSource);

    ReportProgress(progress, Stage::Converting);
    FreeImageBitmap image = PreparePixels(std::move(source.image), sourceFormat, target);
    if (!image)
        return Message(Ending::CannotResize);

    const std::optional<int> outputHeight = OutputHeight(source.size.width, source.size.height, width);
    if (!outputHeight ||
        !WithinPixelBudget(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(*outputHeight)))
        return Message(Ending::CannotResize);
    if (target.format == FIF_ICO)
        return ConvertToIcon(std::move(image), source.orientation, source.profile, width, *outputHeight, request.cores,
                             output, progress);
    image = ScaleUpright(std::move(image), source.orientation, width, *outputHeight, request.cores);
    return SaveScaled(std::move(image), source.profile, target, output, progress);
}

// A batch reads each picture's own size first, to keep it from being enlarged.
PictureWidth ChosenWidth(const ImageRequest& request, SourceFile& file)
{
    if (request.width == ImageRequest::Width::AsTyped)
        return WidthForPicture(request, std::nullopt);
    const std::optional<PixelSize> upright = ImageSizeByExtension(request.sourcePath, file);
    file.Seek(0);
    return WidthForPicture(request, upright);
}
} // namespace

Outcome ConvertImage(const ImageRequest& request, SourceFile& file, OutputFile& output,
                     const ProgressObserver& progress)
{
    // The program has refused such requests already; a worker run by hand
    // need not have been asked by it.
    if (const std::optional<Outcome> refusal = ImageRequestRefusal(request))
        return *refusal;
    const ImageFormat& target = *FindImageFormat(request.label);

    ReportProgress(progress, Stage::Opening);
    if (!file.IsOpen())
        return Message(Ending::UnreadableSource);
    const PictureWidth chosen = ChosenWidth(request, file);
    const Outcome outcome = ConvertImageAtWidth(request, chosen.width, target, file, output, progress);
    if (chosen.keptOwn && outcome.ending == static_cast<std::size_t>(Ending::Converted))
        return Message(Ending::ConvertedAtOwnSize);
    return outcome;
}

Outcome ConvertImage(const ImageRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress)
{
    if (const std::optional<Outcome> refusal = ImageRequestRefusal(request))
        return *refusal;
    const wxString outputPath =
        OutputFilePath(outputFolder(OutputFolderName(OutputKind::Images)), request.sourcePath, request.label);
    if (const std::optional<Outcome> refusal = ImageTargetRefusal(request.sourcePath, outputPath))
        return *refusal;
    SourceFile source = SourceFile::Open(request.sourcePath);
    OutputFile output(outputPath);
    return PublishedImage(ConvertImage(request, source, output, progress), source, output);
}

std::optional<PixelSize> ImageSizeForFields(const wxString& name, SourceFile& source)
{
    return ImageSizeByExtension(name, source);
}
