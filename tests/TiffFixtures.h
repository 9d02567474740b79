#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>
#include <wx/string.h>

#include "JpegFixtures.h"
#include "TempFolder.h"

namespace fixtures
{
// A TIFF written into memory, then to its file. libtiff's own TIFFOpen is
// not to be had where FreeImage is linked statically (Windows): FreeImage
// defines one of its own that opens nothing.
class TiffInMemory
{
public:
    TiffInMemory()
        : m_tiff(TIFFClientOpen("fixture", "wm", this, Read, Write, Seek, Close, Size, Map, Unmap), TIFFClose)
    {
    }
    TIFF* Get() const { return m_tiff.get(); }
    // Ends the file and writes it at `path`; false when libtiff failed.
    bool Save(const wxString& path)
    {
        if (!m_tiff)
            return false;
        m_tiff.reset();
        WriteBytes(path, m_bytes);
        return true;
    }

private:
    static TiffInMemory& Of(thandle_t handle) { return *static_cast<TiffInMemory*>(handle); }
    static tmsize_t Read(thandle_t handle, void* into, tmsize_t size)
    {
        TiffInMemory& file = Of(handle);
        const std::size_t count = std::min<std::size_t>(
            std::size_t(size), file.m_bytes.size() - std::min<std::size_t>(file.m_position, file.m_bytes.size()));
        std::memcpy(into, file.m_bytes.data() + file.m_position, count);
        file.m_position += count;
        return tmsize_t(count);
    }
    static tmsize_t Write(thandle_t handle, void* from, tmsize_t size)
    {
        TiffInMemory& file = Of(handle);
        if (file.m_bytes.size() < file.m_position + std::size_t(size))
            file.m_bytes.resize(file.m_position + std::size_t(size));
        std::memcpy(&file.m_bytes[file.m_position], from, std::size_t(size));
        file.m_position += std::size_t(size);
        return size;
    }
    static toff_t Seek(thandle_t handle, toff_t offset, int origin)
    {
        TiffInMemory& file = Of(handle);
        const toff_t base = origin == SEEK_CUR ? file.m_position : origin == SEEK_END ? file.m_bytes.size() : 0;
        file.m_position = std::size_t(base + offset);
        return file.m_position;
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t handle) { return Of(handle).m_bytes.size(); }
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}

    std::string m_bytes;
    std::size_t m_position = 0;
    std::unique_ptr<TIFF, void (*)(TIFF*)> m_tiff;
};

// A CMYK TIFF of 8-bit samples (0 is no ink), with the profile given.
inline bool WriteCmykTiff(const wxString& path, unsigned width, unsigned height, const CmykSamplesAt& samples,
                          const std::vector<std::uint8_t>& profile = {})
{
    TiffInMemory tiff;
    if (!tiff.Get())
        return false;
    TIFFSetField(tiff.Get(), TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff.Get(), TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff.Get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff.Get(), TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff.Get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff.Get(), TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tiff.Get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff.Get(), TIFFTAG_ROWSPERSTRIP, 16);
    if (!profile.empty())
        TIFFSetField(tiff.Get(), TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()), profile.data());
    std::vector<JSAMPLE> row(std::size_t(width) * 4);
    for (unsigned y = 0; y < height; ++y)
    {
        for (unsigned x = 0; x < width; ++x)
            samples(x, y, &row[std::size_t(x) * 4]);
        if (TIFFWriteScanline(tiff.Get(), row.data(), y, 0) < 0)
            return false;
    }
    return tiff.Save(path);
}
// A camera's raw file as Adobe's DNG stores it: a small preview (solid red,
// 16 x 12) in the first directory and, in its sub-directory, the sensor's
// 16-bit samples behind a Bayer filter (red, green / green, blue), bright in
// the left half of the stored picture and dark in the right. `orientation`
// is EXIF's: 6 shows the stored left half at the top.
inline bool WriteDng(const wxString& path, unsigned width, unsigned height, std::uint16_t orientation)
{
    TiffInMemory tiff;
    TIFF* t = tiff.Get();
    if (!t)
        return false;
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
    return TIFFWriteDirectory(t) && tiff.Save(path);
}
} // namespace fixtures
