#include "image/codec/PixelPreparation.h"

#include <utility>

namespace
{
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
} // namespace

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
