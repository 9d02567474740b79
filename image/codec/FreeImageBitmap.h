#pragma once

#include <memory>

#include "image/FreeImageInclude.h"

// Owns one FreeImage bitmap. A bitmap replaced by its converted copy is simply
// reassigned, which releases the old one once the new one exists.
struct FreeImageUnload
{
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};

using FreeImageBitmap = std::unique_ptr<FIBITMAP, FreeImageUnload>;

// A bitmap of FreeImage's standard type with 32 bits per pixel: 8-bit RGBA.
inline bool IsStandard32Bits(FIBITMAP* bitmap)
{
    return FreeImage_GetImageType(bitmap) == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 32;
}
