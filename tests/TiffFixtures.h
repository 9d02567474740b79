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
// A camera's raw file as Adobe's DNG stores it: a small preview (solid red,
// 16 x 12) in the first directory and, in its sub-directory, the sensor's
// 16-bit samples behind a Bayer filter (red, green / green, blue), bright in
// the left half of the stored picture and dark in the right. `orientation`
// is EXIF's: 6 shows the stored left half at the top.
inline bool WriteDng(const wxString& path, unsigned width, unsigned height, std::uint16_t orientation)
{
    const TiffFile tiff = CreateTiff(path);
    if (!tiff)
        return false;
    TIFF* t = tiff.get();
    const std::uint8_t version[] = {1, 4, 0, 0};
    const float identity[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float neutral[] = {1, 1, 1};
    std::uint64_t subDirectory = 0;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 12);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(t, TIFFTAG_MAKE, "Quarbo");
    TIFFSetField(t, TIFFTAG_MODEL, "Prova");
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Quarbo Prova");
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, identity);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(t, TIFFTAG_SUBIFD, 1, &subDirectory);
    std::vector<std::uint8_t> preview(16 * 3);
    for (std::size_t x = 0; x < preview.size(); x += 3)
        preview[x] = 255;
    for (unsigned y = 0; y < 12; ++y)
        if (TIFFWriteScanline(t, preview.data(), y, 0) < 0)
            return false;
    if (!TIFFWriteDirectory(t))
        return false;

    const std::uint16_t pattern[] = {2, 2};
    const std::uint8_t bayer[] = {0, 1, 1, 2};
    const std::uint32_t white = 65535;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, pattern);
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, bayer);
    TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, &white);
    std::vector<std::uint16_t> row(width);
    for (unsigned x = 0; x < width; ++x)
        row[x] = x < width / 2 ? 40000 : 4000;
    for (unsigned y = 0; y < height; ++y)
        if (TIFFWriteScanline(t, row.data(), y, 0) < 0)
            return false;
    return TIFFWriteDirectory(t) != 0;
}
} // namespace fixtures
