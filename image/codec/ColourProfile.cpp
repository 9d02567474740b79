#include "image/codec/ColourProfile.h"

#include <memory>

#include <lcms2.h>

namespace
{
struct ProfileClose
{
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

struct TransformDelete
{
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDelete>;

Profile OpenProfile(const ColourProfile& bytes)
{
    return Profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

// Grey pictures take a grey profile, all others an RGB one.
bool IsGrey(FIBITMAP* bitmap)
{
    switch (FreeImage_GetImageType(bitmap))
    {
    case FIT_BITMAP:
        return FreeImage_GetBPP(bitmap) <= 8 && FreeImage_GetColorType(bitmap) == FIC_MINISBLACK;
    case FIT_RGB16:
    case FIT_RGBA16:
    case FIT_RGBF:
    case FIT_RGBAF:
        return false;
    default:
        return true;
    }
}

// LittleCMS opens a profile from its header and reads the tags only when it
// needs them, so a profile cut short opens. It is whole when it is as long as
// its header says and a transform to sRGB can be made from it.
// (Making the transform without optimising it reads the same tags at a
// fraction of the cost: under 2 ms, once for each conversion.)
bool IsWhole(const ColourProfile& bytes, cmsHPROFILE profile, bool grey)
{
    if (bytes.size() < 4 || (std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                             std::uint32_t(bytes[2]) << 8 | bytes[3]) != bytes.size())
        return false;
    const Profile srgb(cmsCreate_sRGBProfile());
    const Transform transform(cmsCreateTransform(profile, grey ? TYPE_GRAY_8 : TYPE_RGB_8, srgb.get(), TYPE_RGB_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    return transform != nullptr;
}

bool DescribesPixels(FIBITMAP* bitmap, cmsHPROFILE profile)
{
    return cmsGetColorSpace(profile) == (IsGrey(bitmap) ? cmsSigGrayData : cmsSigRgbData);
}

// FreeImage keeps a pixel's bytes in the platform's order: blue first on
// little-endian machines.
cmsUInt32Number PixelFormatOf(FIBITMAP* bitmap)
{
    const bool alpha = FreeImage_GetBPP(bitmap) == 32;
    if (FI_RGBA_RED == 2)
        return alpha ? TYPE_BGRA_8 : TYPE_BGR_8;
    return alpha ? TYPE_RGBA_8 : TYPE_RGB_8;
}
} // namespace

std::optional<ColourProfile> ProfileOnBitmap(FIBITMAP* bitmap)
{
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(bitmap);
    if (!icc || !icc->data || icc->size <= 0)
        return std::nullopt;
    const auto* data = static_cast<const std::uint8_t*>(icc->data);
    return ColourProfile(data, data + icc->size);
}

std::optional<ColourProfile> UsableProfile(FIBITMAP* bitmap, std::optional<ColourProfile> profile)
{
    if (!profile)
        return std::nullopt;
    const Profile opened = OpenProfile(*profile);
    if (!opened || !DescribesPixels(bitmap, opened.get()) || !IsWhole(*profile, opened.get(), IsGrey(bitmap)))
        return std::nullopt;
    return profile;
}

void SetProfile(FIBITMAP* bitmap, const std::optional<ColourProfile>& profile)
{
    FreeImage_DestroyICCProfile(bitmap);
    if (!profile)
        return;
    // A grey picture with alpha becomes colour on its way to the target, and
    // a grey profile then no longer describes it.
    const Profile opened = OpenProfile(*profile);
    if (opened && DescribesPixels(bitmap, opened.get()))
        FreeImage_CreateICCProfile(bitmap, const_cast<std::uint8_t*>(profile->data()),
                                   static_cast<long>(profile->size()));
}

void ConvertToSrgb(FIBITMAP* bitmap, const ColourProfile& bytes)
{
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    if (FreeImage_GetImageType(bitmap) != FIT_BITMAP || (bpp != 24 && bpp != 32))
        return;
    const Profile source = OpenProfile(bytes);
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData)
        return;
    const Profile srgb(cmsCreate_sRGBProfile());
    const cmsUInt32Number format = PixelFormatOf(bitmap);
    // Copying alpha keeps each pixel's transparency; the colour is converted
    // row by row, in place.
    const Transform transform(cmsCreateTransform(source.get(), format, srgb.get(), format, INTENT_PERCEPTUAL,
                                                 bpp == 32 ? cmsFLAGS_COPY_ALPHA : 0));
    if (!transform)
        return;
    const unsigned width = FreeImage_GetWidth(bitmap);
    for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y)
    {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        cmsDoTransform(transform.get(), row, row, width);
    }
    FreeImage_DestroyICCProfile(bitmap);
}
