#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <jxl/encode.h>

namespace fixtures
{
struct JxlOptions
{
    bool lossless = true;
    // EXIF's numbering; 1 is upright.
    std::uint32_t orientation = 1;
    // An ICC profile for the pixels; none for sRGB.
    std::vector<std::uint8_t> profile;
    // An EXIF block as a JPEG's APP1 holds it after "Exif\0\0".
    std::vector<std::uint8_t> exif;
};

struct JxlEncoderFree
{
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};

// A JPEG XL file of 8-bit RGB(A) pixels given from the top row, made with
// libjxl's encoder; empty when it refuses.
inline std::string JxlOf(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height, bool alpha,
                         const JxlOptions& options)
{
    const std::unique_ptr<JxlEncoder, JxlEncoderFree> encoder(JxlEncoderCreate(nullptr));
    JxlEncoder* e = encoder.get();
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = width;
    info.ysize = height;
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.num_extra_channels = alpha ? 1 : 0;
    info.alpha_bits = alpha ? 8 : 0;
    info.uses_original_profile = options.lossless;
    info.orientation = static_cast<JxlOrientation>(options.orientation);
    if (JxlEncoderUseBoxes(e) != JXL_ENC_SUCCESS || JxlEncoderSetBasicInfo(e, &info) != JXL_ENC_SUCCESS)
        return {};
    if (!options.profile.empty())
    {
        if (JxlEncoderSetICCProfile(e, options.profile.data(), options.profile.size()) != JXL_ENC_SUCCESS)
            return {};
    }
    else
    {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        if (JxlEncoderSetColorEncoding(e, &srgb) != JXL_ENC_SUCCESS)
            return {};
    }
    if (!options.exif.empty())
    {
        // The box holds the offset of the TIFF header, then the block.
        std::vector<std::uint8_t> box{0, 0, 0, 0};
        box.insert(box.end(), options.exif.begin(), options.exif.end());
        if (JxlEncoderAddBox(e, "Exif", box.data(), box.size(), JXL_FALSE) != JXL_ENC_SUCCESS)
            return {};
    }
    JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(e, nullptr);
    if (options.lossless ? JxlEncoderSetFrameLossless(frame, JXL_TRUE) != JXL_ENC_SUCCESS
                         : JxlEncoderSetFrameDistance(frame, 1.0f) != JXL_ENC_SUCCESS)
        return {};
    const JxlPixelFormat format{alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(frame, &format, pixels.data(), pixels.size()) != JXL_ENC_SUCCESS)
        return {};
    JxlEncoderCloseInput(e);
    std::string file(64 * 1024, '\0');
    std::size_t written = 0;
    for (;;)
    {
        auto* next = reinterpret_cast<std::uint8_t*>(&file[written]);
        std::size_t room = file.size() - written;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(e, &next, &room);
        written = file.size() - room;
        if (status == JXL_ENC_SUCCESS)
            break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            return {};
        file.resize(file.size() * 2);
    }
    file.resize(written);
    return file;
}
} // namespace fixtures
