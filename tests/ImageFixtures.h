#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <wx/string.h>

#include "common/NativePath.h"
#include "image/codec/FreeImageBitmap.h"
#include "ImageFiles.h"

// Small images made with FreeImage itself, and ways to look into the results.
namespace fixtures
{
inline RGBQUAD Rgba(BYTE red, BYTE green, BYTE blue, BYTE alpha = 0xFF)
{
    RGBQUAD colour{};
    colour.rgbRed = red;
    colour.rgbGreen = green;
    colour.rgbBlue = blue;
    colour.rgbReserved = alpha;
    return colour;
}

// FreeImage counts rows from the bottom; these helpers count from the top.
inline void Paint(FIBITMAP* bitmap, unsigned left, unsigned top, unsigned width, unsigned height, RGBQUAD colour)
{
    const unsigned rows = FreeImage_GetHeight(bitmap);
    for (unsigned y = top; y < top + height; ++y)
        for (unsigned x = left; x < left + width; ++x)
            FreeImage_SetPixelColor(bitmap, x, rows - 1 - y, &colour);
}

inline void PaintIndex(FIBITMAP* bitmap, unsigned left, unsigned top, unsigned width, unsigned height, BYTE index)
{
    const unsigned rows = FreeImage_GetHeight(bitmap);
    for (unsigned y = top; y < top + height; ++y)
        for (unsigned x = left; x < left + width; ++x)
            FreeImage_SetPixelIndex(bitmap, x, rows - 1 - y, &index);
}

// A bitmap of 24 or 32 bits in one colour.
inline FreeImageBitmap Solid(unsigned width, unsigned height, unsigned bpp, RGBQUAD colour)
{
    FreeImageBitmap bitmap(FreeImage_Allocate(width, height, bpp));
    Paint(bitmap.get(), 0, 0, width, height, colour);
    return bitmap;
}

// An 8-bit palette image of two entries, all pixels on entry 0.
inline FreeImageBitmap Palette(unsigned width, unsigned height, const RGBQUAD (&entries)[2])
{
    FreeImageBitmap bitmap(FreeImage_Allocate(width, height, 8));
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = i < 2 ? entries[i] : Rgba(0, 0, 0);
    return bitmap;
}

inline FreeImageBitmap GreyRamp(unsigned width, unsigned height)
{
    FreeImageBitmap bitmap(FreeImage_Allocate(width, height, 8));
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = Rgba(BYTE(i), BYTE(i), BYTE(i));
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
        {
            BYTE level = BYTE(x * 255 / (width - 1));
            FreeImage_SetPixelIndex(bitmap.get(), x, y, &level);
        }
    return bitmap;
}

// A one-channel or colour image of a non-standard type (16-bit or float)
// whose every channel rises from 0 at the left to full scale at the right.
template <typename Sample>
FreeImageBitmap Ramp(FREE_IMAGE_TYPE type, unsigned width, unsigned height, unsigned channels, Sample fullScale,
                     Sample alpha)
{
    FreeImageBitmap bitmap(FreeImage_AllocateT(type, width, height));
    for (unsigned y = 0; y < height; ++y)
    {
        auto* samples = reinterpret_cast<Sample*>(FreeImage_GetScanLine(bitmap.get(), y));
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < channels; ++c)
                samples[x * channels + c] = (channels == 4 && c == 3) ? alpha : Sample(fullScale * x / (width - 1));
    }
    return bitmap;
}

// Every pixel drawn at random, so that decoding at another size or scaling
// in any other way shows in the result's pixels.
inline FreeImageBitmap Noise(unsigned width, unsigned height, unsigned bpp)
{
    FreeImageBitmap bitmap(FreeImage_Allocate(width, height, bpp));
    std::uint32_t state = width * 7919u + height;
    for (unsigned y = 0; y < height; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), y);
        for (unsigned i = 0; i < width * bpp / 8; ++i)
        {
            state = state * 1664525u + 1013904223u;
            row[i] = BYTE(state >> 24);
        }
    }
    return bitmap;
}

inline bool SaveAs(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, const wxString& path, int flags = 0)
{
    return SaveImageFile(format, bitmap, FileSystemPath(path), flags);
}

// Loads a result by its signature, as a user's viewer would.
inline FreeImageBitmap Load(const wxString& path)
{
    const std::filesystem::path file = FileSystemPath(path);
    return FreeImageBitmap(LoadImageFile(FileTypeBySignature(file), file, 0));
}

// The colour at (x, y) counted from the top-left corner, alpha included.
inline RGBQUAD PixelAt(FIBITMAP* bitmap, unsigned x, unsigned y)
{
    const unsigned row = FreeImage_GetHeight(bitmap) - 1 - y;
    RGBQUAD colour = Rgba(0, 0, 0);
    if (FreeImage_GetBPP(bitmap) <= 8)
    {
        BYTE index = 0;
        FreeImage_GetPixelIndex(bitmap, x, row, &index);
        colour = FreeImage_GetPalette(bitmap)[index];
        const BYTE* alpha = FreeImage_GetTransparencyTable(bitmap);
        colour.rgbReserved = index < FreeImage_GetTransparencyCount(bitmap) ? alpha[index] : 0xFF;
    }
    else
    {
        FreeImage_GetPixelColor(bitmap, x, row, &colour);
        if (FreeImage_GetBPP(bitmap) != 32)
            colour.rgbReserved = 0xFF;
    }
    return colour;
}

inline bool Near(RGBQUAD a, RGBQUAD b, int tolerance)
{
    return std::abs(a.rgbRed - b.rgbRed) <= tolerance && std::abs(a.rgbGreen - b.rgbGreen) <= tolerance &&
           std::abs(a.rgbBlue - b.rgbBlue) <= tolerance && std::abs(a.rgbReserved - b.rgbReserved) <= tolerance;
}

inline std::string Describe(RGBQUAD c)
{
    return "rgba(" + std::to_string(c.rgbRed) + "," + std::to_string(c.rgbGreen) + "," + std::to_string(c.rgbBlue) +
           "," + std::to_string(c.rgbReserved) + ")";
}

} // namespace fixtures
