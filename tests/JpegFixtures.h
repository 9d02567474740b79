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

// Gives the samples of row y, from the top, `components` to a pixel.
using JpegRowAt = std::function<void(unsigned y, JSAMPLE* row)>;
// Sets the compression up, once its defaults are set; or writes markers,
// once it has started.
using JpegCompression = std::function<void(jpeg_compress_struct& info)>;

// The JPEG libjpeg writes of the rows given, set up as `setUp` says.
inline std::string WrittenJpeg(unsigned width, unsigned height, int components, J_COLOR_SPACE given,
                               const JpegCompression& setUp, const JpegRowAt& rowAt,
                               const JpegCompression& started = {})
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
    info.input_components = components;
    info.in_color_space = given;
    jpeg_set_defaults(&info);
    setUp(info);
    jpeg_start_compress(&info, TRUE);
    if (started)
        started(info);
    std::vector<JSAMPLE> row(std::size_t(width) * unsigned(components));
    while (info.next_scanline < height)
    {
        rowAt(info.next_scanline, row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string file(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    return file;
}

// A JPEG of CMYK samples stored as CMYK or as YCCK, with Adobe's marker or
// without it, and with the profile given; FreeImage cannot write one. The
// samples are stored as given: inverted ones, as Adobe's writers keep them,
// are the caller's to invert.
inline std::string CmykJpegOf(unsigned width, unsigned height, J_COLOR_SPACE stored, bool adobeMarker, int quality,
                              const CmykSamplesAt& samples, const std::vector<JOCTET>& profile = {})
{
    return WrittenJpeg(
        width, height, 4, JCS_CMYK,
        [&](jpeg_compress_struct& info) {
            jpeg_set_colorspace(&info, stored);
            info.write_Adobe_marker = adobeMarker;
            jpeg_set_quality(&info, quality, TRUE);
        },
        [&](unsigned y, JSAMPLE* row) {
            for (unsigned x = 0; x < width; ++x)
                samples(x, y, row + std::size_t(x) * 4);
        },
        [&](jpeg_compress_struct& info) {
            if (!profile.empty())
                jpeg_write_icc_profile(&info, profile.data(), static_cast<unsigned>(profile.size()));
        });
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
