#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "image/codec/ColourProfile.h"
#include "image/codec/FreeImageBitmap.h"

// CMYK pictures (print work, stock photos, Photoshop's CMYK JPEGs and TIFFs)
// turned into sRGB through LittleCMS, with the picture's own CMYK profile or,
// without a usable one, the standard one (StandardCmykProfile.h), at
// perceptual intent. Inverting the samples instead, as FreeImage does, gives
// a far darker picture than any viewer that applies the profile shows.
struct CmykSamples
{
    // Adobe's writers store CMYK JPEGs inverted (255 is no ink) and mark
    // them with their APP14 segment: libjpeg reports that it saw one.
    bool inverted = false;
    // 8 or 16 bits a sample.
    unsigned bits = 8;
};

class CmykToSrgb
{
public:
    // Null when neither profile gives a transform.
    static std::unique_ptr<CmykToSrgb> Make(const std::optional<ColourProfile>& embedded, CmykSamples samples);
    ~CmykToSrgb();
    CmykToSrgb(const CmykToSrgb&) = delete;
    CmykToSrgb& operator=(const CmykToSrgb&) = delete;

    // Turns `width` CMYK pixels into 24-bit pixels in FreeImage's order of
    // channels.
    void Convert(const void* cmyk, std::uint8_t* rgb, unsigned width) const;

private:
    explicit CmykToSrgb(void* transform);
    void* m_transform;
};

// Whether FreeImage loaded the bitmap as CMYK (a CMYK TIFF loaded with
// TIFF_CMYK): 32 bits or four 16-bit channels of C, M, Y and K.
bool IsCmykBitmap(FIBITMAP* bitmap);

// A CMYK bitmap as a 24-bit sRGB one through the profile it carries, with
// its metadata and no profile; null when it cannot be made.
FreeImageBitmap CmykBitmapToSrgb(FIBITMAP* cmyk);
