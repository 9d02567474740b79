#pragma once

#include <cstdint>
#include <vector>

#include <tiffio.h>
#include <wx/string.h>

#include "JpegFixtures.h"
#include "common/NativePath.h"

namespace fixtures
{
struct TiffClose
{
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffClose>;

inline TiffFile CreateTiff(const wxString& path)
{
    return TiffFile(TIFFOpen(FileSystemPath(path).string().c_str(), "w"));
}

// A CMYK TIFF of 8-bit samples (0 is no ink), with the profile given.
inline bool WriteCmykTiff(const wxString& path, unsigned width, unsigned height, const CmykSamplesAt& samples,
                          const std::vector<std::uint8_t>& profile = {})
{
    const TiffFile tiff = CreateTiff(path);
    if (!tiff)
        return false;
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff.get(), TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, 16);
    if (!profile.empty())
        TIFFSetField(tiff.get(), TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()), profile.data());
    std::vector<JSAMPLE> row(std::size_t(width) * 4);
    for (unsigned y = 0; y < height; ++y)
    {
        for (unsigned x = 0; x < width; ++x)
            samples(x, y, &row[std::size_t(x) * 4]);
        if (TIFFWriteScanline(tiff.get(), row.data(), y, 0) < 0)
            return false;
    }
    return true;
}
} // namespace fixtures
