#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace fixtures
{
// Gives the four samples of the pixel at (x, y), from the top-left corner.
using CmykSamplesAt = std::function<void(unsigned x, unsigned y, JSAMPLE* cmyk)>;

// A JPEG of CMYK samples stored as CMYK or as YCCK, with Adobe's marker or
// without it, and with the profile given; FreeImage cannot write one. The
// samples are stored as given: inverted ones, as Adobe's writers keep them,
// are the caller's to invert.
inline std::string CmykJpegOf(unsigned width, unsigned height, J_COLOR_SPACE stored, bool adobeMarker, int quality,
                              const CmykSamplesAt& samples, const std::vector<JOCTET>& profile = {})
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    info.write_Adobe_marker = adobeMarker;
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (!profile.empty())
        jpeg_write_icc_profile(&info, profile.data(), static_cast<unsigned>(profile.size()));
    std::vector<JSAMPLE> row(std::size_t(width) * 4);
    while (info.next_scanline < height)
    {
        for (unsigned x = 0; x < width; ++x)
            samples(x, info.next_scanline, &row[std::size_t(x) * 4]);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string file(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    return file;
}

// CMYK noise as print software writes it (with Adobe's marker), stored as
// CMYK or as YCCK.
inline std::string CmykJpeg(unsigned width, unsigned height, J_COLOR_SPACE stored)
{
    std::uint32_t state = 4242;
    return CmykJpegOf(width, height, stored, true, 90, [&state](unsigned, unsigned, JSAMPLE* cmyk) {
        for (int channel = 0; channel < 4; ++channel)
            cmyk[channel] = JSAMPLE((state = state * 1664525u + 1013904223u) >> 24);
    });
}
} // namespace fixtures
