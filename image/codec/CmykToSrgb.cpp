/*
 * Turns CMYK samples into 8-bit sRGB through an ICC transform that Make builds once and Convert
 * applies a row at a time. Make tries the embedded profile first and the standard one after it,
 * both through the same opening and checks. CmykBitmapToSrgb runs this path over a whole FreeImage
 * bitmap, and IsCmykBitmap tells which bitmaps suit it.
 */
#include "image/codec/CmykToSrgb.h"

#include <lcms2.h>

#include "image/FreeImageInclude.h"
#include "image/codec/StandardCmykProfile.h"

namespace
{
struct ProfileClose
{
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

Profile OpenCmyk(const ColourProfile& bytes)
{
    // LittleCMS opens a profile cut short from its header alone; the length
    // its header gives must be the length there is.
    if (bytes.size() < 4 || (std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                             std::uint32_t(bytes[2]) << 8 | bytes[3]) != bytes.size())
        return nullptr;
    // The check above ties the length to a 32-bit field, so this cast cannot cut it short.
    Profile profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    if (!profile || cmsGetColorSpace(profile.get()) != cmsSigCmykData)
        return nullptr;
    return profile;
}

cmsUInt32Number InputFormat(CmykSamples samples)
{
    const cmsUInt32Number format = samples.bits == 16 ? TYPE_CMYK_16 : TYPE_CMYK_8;
    // The flavour bit has LittleCMS flip each sample as it reads it, so 255 counts as no ink
    // without a separate pass over the pixels.
    return samples.inverted ? format | FLAVOR_SH(1) : format;
}

// FreeImage keeps a pixel's bytes in the platform's order: blue first on
// little-endian machines.
constexpr cmsUInt32Number kOutputFormat = FI_RGBA_RED == 2 ? TYPE_BGR_8 : TYPE_RGB_8;

void* TransformFrom(const ColourProfile& bytes, CmykSamples samples)
{
    const Profile cmyk = OpenCmyk(bytes);
    if (!cmyk)
        return nullptr;
    const Profile srgb(cmsCreate_sRGBProfile());
    // A transform no longer needs its profiles once made, so both may close on return.
    return cmsCreateTransform(cmyk.get(), InputFormat(samples), srgb.get(), kOutputFormat, INTENT_PERCEPTUAL, 0);
}
} // namespace

std::unique_ptr<CmykToSrgb> CmykToSrgb::Make(const std::optional<ColourProfile>& embedded, CmykSamples samples)
{
    void* transform = embedded ? TransformFrom(*embedded, samples) : nullptr;
    if (!transform)
        transform = TransformFrom(StandardCmykProfile(), samples);
    if (!transform)
        return nullptr;
    // The constructor is private, which rules out std::make_unique; the new object owns the
    // transform and deletes it.
    return std::unique_ptr<CmykToSrgb>(new CmykToSrgb(transform));
}

CmykToSrgb::CmykToSrgb(void* transform) : m_transform(transform) {}

CmykToSrgb::~CmykToSrgb()
{
    cmsDeleteTransform(m_transform);
}

void CmykToSrgb::Convert(const void* cmyk, std::uint8_t* rgb, unsigned width) const
{
    cmsDoTransform(m_transform, cmyk, rgb, width);
}

bool IsCmykBitmap(FIBITMAP* bitmap)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
    // Size and type alone would match RGBA pictures too; only the colour type tells the two apart.
    return ((type == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 32) || type == FIT_RGBA16) &&
           FreeImage_GetColorType(bitmap) == FIC_CMYK;
}

FreeImageBitmap CmykBitmapToSrgb(FIBITMAP* cmyk)
{
    const bool wide = FreeImage_GetImageType(cmyk) == FIT_RGBA16;
    const std::unique_ptr<CmykToSrgb> toSrgb = CmykToSrgb::Make(ProfileOnBitmap(cmyk), {false, wide ? 16u : 8u});
    const unsigned width = FreeImage_GetWidth(cmyk);
    const unsigned height = FreeImage_GetHeight(cmyk);
    FreeImageBitmap rgb(
        FreeImage_Allocate(int(width), int(height), 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!toSrgb || !rgb)
        return nullptr;
    // Both bitmaps keep their rows in the same order, so row y goes to row y. Going row by row
    // steps over the padding: 5 pixels of 24 bits fill 15 bytes of a 16-byte line.
    for (unsigned y = 0; y < height; ++y)
        toSrgb->Convert(FreeImage_GetScanLine(cmyk, int(y)), FreeImage_GetScanLine(rgb.get(), int(y)), width);
    FreeImage_CloneMetadata(rgb.get(), cmyk);
    return rgb;
}
