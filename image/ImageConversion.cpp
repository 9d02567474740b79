#include "image/ImageConversion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <wx/wxcrt.h>

#include "common/NativePath.h"
#include "common/WorkerClient.h"
#include "image/FreeImageBitmap.h"
#include "image/FreeImageFile.h"
#include "image/ImageFormats.h"
#include "image/ImageSize.h"

namespace
{
// The largest image, source or result, that a conversion decodes or makes.
// 2^28 pixels (268 megapixels) is well above the largest camera and scanner
// images (about 150 megapixels), yet one 32-bit bitmap of that size already
// takes 1 GiB and flattening holds up to three at once. Without a limit a
// typed width of 70000 makes FreeImage allocate 12 GB and run for minutes.
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 28;

// How a conversion ends, in the order the procedure can reach each ending.
enum class Ending
{
    NoFile,
    SizeBelowOne,
    IconTooLarge,
    UnsupportedTarget,
    SourceIsTarget,
    UnreadableSource,
    CannotResize,
    WriteFailed,
    Converted,
};

constexpr OutcomeRow<Ending> kOutcomes[] = {
    {Ending::NoFile, "Attenzione", "Seleziona prima un file da convertire", wxICON_WARNING},
    {Ending::SizeBelowOne, "Errore", "La dimensione dell'immagine non puo' essere inferiore a 1x1", wxICON_ERROR},
    {Ending::IconTooLarge, "Errore", "La dimensione di un file .ICO non puo' essere superiore a 256x256",
     wxICON_ERROR},
    {Ending::UnsupportedTarget, "Errore", "Formato di destinazione non supportato o non selezionato.", wxICON_ERROR},
    {Ending::SourceIsTarget, "Errore",
     "Il file di origine coincide con il file di destinazione: scegli un altro formato.", wxICON_ERROR},
    {Ending::UnreadableSource, "Errore", "Formato del file originale non riconosciuto o impossibile da caricare.",
     wxICON_ERROR},
    {Ending::CannotResize, "Errore", "Impossibile ridimensionare l'immagine.", wxICON_ERROR},
    {Ending::WriteFailed, "Errore", "Errore durante la scrittura del file convertito.", wxICON_ERROR},
    {Ending::Converted, "Completato",
     "Immagine convertita con successo e salvata nella cartella Conversioni/Immagini.", wxICON_INFORMATION},
};
static_assert(ListsEveryEndingInOrder(kOutcomes, Ending::Converted));

Outcome Message(Ending ending)
{
    return OutcomeOf(kOutcomes, ending);
}

// The fields are read as atoi reads them where int and long have the same
// width: a value beyond the int range gives the nearest limit. wxAtoi itself
// truncates a 64-bit long here, so "4294967297" would read as 1.
int ReadSizeField(const wxString& text)
{
    const long value = wxAtol(text);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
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
FREE_IMAGE_FORMAT SourceFormat(const std::filesystem::path& path)
{
    const FREE_IMAGE_FORMAT bySignature = FileTypeBySignature(path);
    return bySignature != FIF_UNKNOWN ? bySignature : FileTypeByName(path);
}

// The height follows the width at the image's own aspect ratio, truncated;
// the height field plays no part.
int OutputHeight(unsigned width, unsigned height, int targetWidth)
{
    const double scaled = std::trunc(static_cast<double>(height) / width * targetWidth);
    return scaled >= 1.0 && scaled <= INT_MAX ? static_cast<int>(scaled) : 1;
}

// A JPEG shrunk to half its size or less need not be decoded whole: libjpeg
// can decode it at a half, a quarter or an eighth of its size by dropping the
// finest detail of each 8 x 8 block, which costs a fraction of a full decode
// and leaves the Lanczos filter a fraction of the pixels. Given the longer
// side of the result in the upper 16 bits of the flags, FreeImage decodes at
// the smallest of those sizes that keeps that side at least as long; the
// other side follows, so the decoded image is never smaller than the result
// and the filter still makes the final size, only from fewer pixels. When the
// decode already has the final size, the filter would give back the same
// pixels, and scaling hands the image on as it is. Other formats, and a JPEG
// kept at more than half its size, are decoded whole.
int LoadFlags(FREE_IMAGE_FORMAT format, PixelSize sourceSize, int targetWidth)
{
    if (format != FIF_JPEG)
        return 0;
    const int targetHeight = OutputHeight(sourceSize.width, sourceSize.height, targetWidth);
    if (2 * std::uint64_t(targetWidth) > sourceSize.width ||
        2 * std::uint64_t(targetHeight) > sourceSize.height)
        return 0;
    // A JPEG side is at most 65535 pixels, so half of one fits in 16 bits.
    return std::max(targetWidth, targetHeight) << 16;
}

// A decoded source and its size as its file gives it, which is larger than
// the bitmap's after a reduced decode.
struct Source
{
    FreeImageBitmap image;
    PixelSize size;
};

Source LoadSource(FREE_IMAGE_FORMAT format, const std::filesystem::path& path, int targetWidth)
{
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
        return {};
    if (!FreeImage_FIFSupportsNoPixels(format))
    {
        // Formats without a header-only load are measured once decoded.
        FreeImageBitmap image(LoadImageFile(format, path, 0));
        if (!image)
            return {};
        const PixelSize size = SizeOf(image.get());
        if (!WithinPixelBudget(size))
            return {};
        return {std::move(image), size};
    }
    // The header alone, so that an oversized source is refused before its
    // pixels are allocated.
    const std::optional<PixelSize> size = ReadImageSize(format, path);
    if (!size || !WithinPixelBudget(*size))
        return {};
    const int flags = LoadFlags(format, *size, targetWidth);
    return {FreeImageBitmap(LoadImageFile(format, path, flags)), *size};
}

bool IsStandard32Bits(FIBITMAP* bitmap)
{
    return FreeImage_GetImageType(bitmap) == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 32;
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
    FreeImageBitmap result(FreeImage_Allocate(width, height, alpha ? 32 : 24, FI_RGBA_RED_MASK,
                                              FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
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

// 16-bit and float images as 8 bits per channel: one channel becomes 8-bit
// grey, colour 24 bits or, with alpha, 32 bits.
FreeImageBitmap ToStandardBitmap(FIBITMAP* bitmap)
{
    switch (FreeImage_GetImageType(bitmap))
    {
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
FreeImageBitmap PreparePixels(FreeImageBitmap source, FREE_IMAGE_FORMAT sourceFormat,
                              const ImageFormat& target)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(source.get());
    if (type != FIT_BITMAP && !FreeImage_FIFSupportsExportType(target.format, type))
    {
        source = ToStandardBitmap(source.get());
        if (!source)
            return source;
    }
    if (HasAlpha(source.get(), sourceFormat))
        return target.keepsTransparency ? KeepAlpha(std::move(source))
                                             : FlattenOntoWhite(source.get());
    if (FreeImage_GetBPP(source.get()) == 24)
        return source;
    // 16-bit grey and float grey have no 24-bit form; the target stores them.
    FreeImageBitmap rgb(FreeImage_ConvertTo24Bits(source.get()));
    return rgb ? std::move(rgb) : std::move(source);
}

// Scales to the target size with Lanczos; an unchanged size is handed on as
// it is. FreeImage shrinks an image across its width first and then down its
// height; making those two passes two calls gives the same pixels and lets the
// source go before the second pass, so the source, the intermediate and the
// result are never all held at once.
FreeImageBitmap ScaleTo(FreeImageBitmap image, int width, int height)
{
    const unsigned sourceWidth = FreeImage_GetWidth(image.get());
    const unsigned sourceHeight = FreeImage_GetHeight(image.get());
    if (sourceWidth == static_cast<unsigned>(width) && sourceHeight == static_cast<unsigned>(height))
        return image;
    if (static_cast<unsigned>(width) < sourceWidth && static_cast<unsigned>(height) < sourceHeight)
    {
        image.reset(FreeImage_Rescale(image.get(), width, static_cast<int>(sourceHeight),
                                      FILTER_LANCZOS3));
        if (!image)
            return image;
    }
    return FreeImageBitmap(FreeImage_Rescale(image.get(), width, height, FILTER_LANCZOS3));
}

bool Save(FreeImageBitmap image, FREE_IMAGE_FORMAT format, const wxString& path)
{
    if (SaveImageFile(format, image.get(), FileSystemPath(path), 0))
        return true;
    // The writer creates or empties the file before it can refuse the image.
    RemoveIncompleteOutput(path);
    return false;
}
} // namespace

Outcome ConvertImage(const ImageRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress)
{
    if (request.sourcePath.empty())
        return Message(Ending::NoFile);

    const int width = ReadSizeField(request.widthText);
    const int height = ReadSizeField(request.heightText);
    if (width < 1 || height < 1)
        return Message(Ending::SizeBelowOne);
    const ImageFormat* target = FindImageFormat(request.label);
    if (target && ExceedsSizeLimit(*target, width, height))
        return Message(Ending::IconTooLarge);
    if (!target)
        return Message(Ending::UnsupportedTarget);

    const wxString outputPath =
        OutputFilePath(outputFolder("Immagini"), request.sourcePath, request.label);
    // Writing would truncate the source before it is read.
    if (IsSameFile(request.sourcePath, outputPath))
        return Message(Ending::SourceIsTarget);

    Report(progress, Stage::Opening);
    const std::filesystem::path sourcePath = FileSystemPath(request.sourcePath);
    const FREE_IMAGE_FORMAT sourceFormat = SourceFormat(sourcePath);
    Source source = LoadSource(sourceFormat, sourcePath, width);
    if (!source.image)
        return Message(Ending::UnreadableSource);

    Report(progress, Stage::Converting);
    FreeImageBitmap image = PreparePixels(std::move(source.image), sourceFormat, *target);
    if (!image)
        return Message(Ending::CannotResize);

    const int outputHeight = OutputHeight(source.size.width, source.size.height, width);
    if (!WithinPixelBudget(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(outputHeight)))
        return Message(Ending::CannotResize);
    image = ScaleTo(std::move(image), width, outputHeight);
    if (!image)
        return Message(Ending::CannotResize);

    Report(progress, Stage::Writing);
    if (!Save(std::move(image), target->format, outputPath))
        return Message(Ending::WriteFailed);
    return Message(Ending::Converted);
}

Outcome ImageFailureAt(std::optional<Stage> stage)
{
    switch (stage.value_or(Stage::Opening))
    {
    case Stage::Converting:
        return Message(Ending::CannotResize);
    case Stage::Writing:
        return Message(Ending::WriteFailed);
    default:
        return Message(Ending::UnreadableSource);
    }
}

Record ImageRequestRecord(const ImageRequest& request)
{
    return MakeRecord(RecordKind::ImageRequest, {Field(request.sourcePath), Field(request.label),
                                                 Field(request.widthText), Field(request.heightText)});
}

std::optional<ImageRequest> ImageRequestFromRecord(const Record& record)
{
    if (KindOf(record) != RecordKind::ImageRequest)
        return std::nullopt;
    return ImageRequest{Text(record[1]), Text(record[2]), Text(record[3]), Text(record[4])};
}

Outcome ConvertImageInWorker(const ImageRequest& request, const WorkerOptions& options)
{
    return SuperviseConversion(RunWorker(ImageRequestRecord(request), options), request.sourcePath, request.label,
                               ImageFailureAt);
}
