#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "BmpResults.h"
#include "ExpectedOutcomes.h"
#include "JpegFixtures.h"
#include "common/SourceFile.h"
#include "common/WorkerJob.h"
#include "image/ImageJob.h"
#include "image/codec/ImageScaling.h"
#include "image/codec/JpegRows.h"

using namespace fixtures;

namespace
{
// The output pass of a progressive JPEG runs in bands on several threads once
// every coefficient is read. Whatever the threads, the rows are those of one
// plain libjpeg decode of the whole file.
class JpegOutputBandsTest : public BmpResultTest
{
};

// How a test JPEG is stored: its colour space and its first component's
// sampling (the others' is 1 x 1).
struct Layout
{
    int components;
    J_COLOR_SPACE stored;
    int h, v;
};

constexpr Layout k420{3, JCS_YCbCr, 2, 2};
constexpr Layout k422{3, JCS_YCbCr, 2, 1};
constexpr Layout k444{3, JCS_YCbCr, 1, 1};
constexpr Layout kGrey{1, JCS_GRAYSCALE, 1, 1};
constexpr Layout kCmyk{4, JCS_CMYK, 1, 1};
constexpr Layout kYcck{4, JCS_YCCK, 2, 2};

// Each component's DC alone, then its AC: no scan holds more than one
// component, so any sampling layout may be stored.
const jpeg_scan_info kComponentByComponent[] = {
    {1, {0}, 0, 0, 0, 0},  {1, {1}, 0, 0, 0, 0},  {1, {2}, 0, 0, 0, 0},
    {1, {0}, 1, 63, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0},
};

// A progressive JPEG of smooth colour with noise on it, so that upsampling
// has something to blend at every edge of a band.
std::string ProgressiveJpeg(unsigned width, unsigned height, const Layout& layout,
                            const jpeg_scan_info* scans = nullptr, int scanCount = 0)
{
    const int components = layout.components;
    const J_COLOR_SPACE given = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    std::uint32_t state = 1234;
    return WrittenJpeg(
        width, height, components, given,
        [&](jpeg_compress_struct& info) {
            jpeg_set_colorspace(&info, layout.stored);
            jpeg_set_quality(&info, 90, TRUE);
            info.comp_info[0].h_samp_factor = layout.h;
            info.comp_info[0].v_samp_factor = layout.v;
            jpeg_simple_progression(&info);
            if (scans)
            {
                info.scan_info = scans;
                info.num_scans = scanCount;
            }
        },
        [&](unsigned y, JSAMPLE* row) {
            for (unsigned x = 0; x < width; ++x)
                for (int c = 0; c < components; ++c)
                {
                    state = state * 1664525u + 1013904223u;
                    const unsigned smooth = (x * (c + 1) + y * (3 - c % 3)) % 256;
                    row[std::size_t(x) * unsigned(components) + unsigned(c)] = JSAMPLE((smooth + (state >> 28)) & 0xFF);
                }
        });
}

// The rows of one plain libjpeg decode at 1/scale with the accurate DCT, as
// JpegRows gives them: colour in FreeImage's order, grey in three channels.
std::vector<std::uint8_t> LibjpegRows(const std::string& file, unsigned scale)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    error.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = scale;
    info.dct_method = JDCT_ISLOW;
    if (info.out_color_space == JCS_RGB)
        info.out_color_space = FI_RGBA_RED == 2 ? JCS_EXT_BGR : JCS_RGB;
    jpeg_start_decompress(&info);
    const unsigned width = info.output_width;
    const unsigned channels = unsigned(info.output_components);
    std::vector<std::uint8_t> pixels(std::size_t(width) * 3 * info.output_height);
    std::vector<JSAMPLE> row(std::size_t(width) * channels);
    while (info.output_scanline < info.output_height)
    {
        std::uint8_t* out = pixels.data() + std::size_t(width) * 3 * info.output_scanline;
        JSAMPROW into = row.data();
        jpeg_read_scanlines(&info, &into, 1);
        for (unsigned x = 0; x < width * 3; ++x)
            out[x] = channels == 3 ? row[x] : row[x / 3];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

struct Decoded
{
    bool inBands = false;
    unsigned width = 0;
    std::vector<std::uint8_t> pixels;
};

// Every row JpegRows gives, read a few at a time.
Decoded ReadRows(const wxString& path, unsigned scale, unsigned threads, unsigned width = 0)
{
    const SourceFile file = SourceFile::Open(path);
    const std::unique_ptr<JpegRows> rows = JpegRows::Open(file, scale, threads, width);
    if (!rows)
        return {};
    Decoded decoded{rows->InBands(), rows->RowWidth(), {}};
    const std::size_t line = std::size_t(rows->RowWidth()) * 3;
    decoded.pixels.resize(line * rows->Size().height);
    for (unsigned y = 0; y < rows->Size().height; y += 7)
    {
        std::uint8_t* into[7];
        const unsigned count = std::min(7u, rows->Size().height - y);
        for (unsigned r = 0; r < count; ++r)
            into[r] = decoded.pixels.data() + line * (y + r);
        if (!rows->Read(count, into))
            return {};
    }
    return decoded;
}

// Rows of `width` scaled across to `newWidth` as the scaling's first pass does.
std::vector<std::uint8_t> ScaledAcross(const std::vector<std::uint8_t>& pixels, unsigned width, unsigned newWidth)
{
    const std::size_t height = pixels.size() / (std::size_t(width) * 3);
    std::vector<std::uint8_t> scaled(std::size_t(newWidth) * 3 * height);
    RowsAcross across(width, newWidth);
    for (std::size_t y = 0; y < height; ++y)
    {
        const BYTE* in[] = {pixels.data() + std::size_t(width) * 3 * y};
        BYTE* out[] = {scaled.data() + std::size_t(newWidth) * 3 * y};
        across.Scale(in, out, 1);
    }
    return scaled;
}

bool IsCmyk(const Layout& layout)
{
    return layout.components == 4;
}
} // namespace

TEST_F(JpegOutputBandsTest, TheRowsAreTheWholeDecodesOnEveryCountOfThreads)
{
    struct Case
    {
        const char* name;
        Layout layout;
        unsigned width, height;
    };
    const Case cases[] = {
        {"4:2:0", k420, 301, 1037},
        {"4:2:2", k422, 250, 700},
        {"4:4:4", k444, 97, 600},
        {"grey", kGrey, 131, 777},
        {"CMYK", kCmyk, 77, 640},
        {"YCCK, 4:2:0", kYcck, 90, 555},
        {"sides no multiple of the MCU", k420, 203, 1001},
    };
    for (const Case& c : cases)
        for (const unsigned scale : {1u, 2u, 4u, 8u})
        {
            SCOPED_TRACE(std::string(c.name) + " at 1/" + std::to_string(scale));
            const wxString path = m_folder / "progressive.jpg";
            const std::string file = ProgressiveJpeg(c.width, c.height, c.layout);
            WriteBytes(path, file);
            // CMYK rows come through their profile, as one decoder gives them.
            const std::vector<std::uint8_t> whole =
                IsCmyk(c.layout) ? ReadRows(path, scale, 1).pixels : LibjpegRows(file, scale);
            const unsigned decodedWidth = (c.width + scale - 1) / scale;
            const unsigned narrower = decodedWidth * 2 / 3;
            for (const unsigned threads : {1u, 2u, 16u})
            {
                SCOPED_TRACE(std::to_string(threads) + " threads");
                const Decoded rows = ReadRows(path, scale, threads);
                EXPECT_EQ(rows.inBands, threads == 16);
                EXPECT_TRUE(rows.pixels == whole);
                // Scaled across in the bands, but for CMYK, which is scaled after.
                const Decoded across = ReadRows(path, scale, threads, narrower);
                const bool scaled = rows.inBands && !IsCmyk(c.layout);
                ASSERT_EQ(across.width, scaled ? narrower : decodedWidth);
                EXPECT_TRUE(across.pixels == (scaled ? ScaledAcross(whole, decodedWidth, narrower) : whole));
            }
        }
}

TEST_F(JpegOutputBandsTest, FilesTheBandsDoNotTakeGiveTheWholeDecodesRows)
{
    struct Case
    {
        const char* name;
        std::string file;
        bool startsInBands; // on 16 threads, before the bands fail
    };
    std::string truncated = ProgressiveJpeg(301, 1037, k420);
    truncated.resize(truncated.size() * 2 / 3);
    // libjpeg decodes a frame of 14 blocks to an MCU only one component at a
    // time: a band's frame of its own cannot be written.
    constexpr Layout k43{3, JCS_YCbCr, 4, 3};
    const Case cases[] = {
        {"cut short: libjpeg smooths the blocks that lack coefficients", truncated, false},
        {"more blocks to an MCU than a single scan holds",
         ProgressiveJpeg(301, 1037, k43, kComponentByComponent, int(std::size(kComponentByComponent))), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString path = m_folder / "progressive.jpg";
        WriteBytes(path, c.file);
        const std::vector<std::uint8_t> whole = LibjpegRows(c.file, 1);
        for (const unsigned threads : {1u, 16u})
        {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const Decoded rows = ReadRows(path, 1, threads);
            EXPECT_EQ(rows.inBands, c.startsInBands && threads == 16);
            EXPECT_TRUE(rows.pixels == whole);
            const Decoded across = ReadRows(path, 1, threads, 200);
            EXPECT_TRUE(across.pixels == (across.width == 200 ? ScaledAcross(whole, 301, 200) : whole));
        }
    }
}

TEST_F(JpegOutputBandsTest, AProgressivePhotoConvertedInTheWorkerHasTheSerialDecodesPixels)
{
    const wxString path = m_folder / "foto.jpg";
    WriteBytes(path, ProgressiveJpeg(1203, 1601, k420));
    ImageRequest serial{path, "PNG", "400", "1"};
    serial.cores = 1;
    ASSERT_EQ(
        ConvertImage(serial, [this](OutputKind kind) { return OutputFolderIn(m_folder.Path() + "/", kind); }).icon,
        wxICON_INFORMATION);
    const FreeImageBitmap expected = Load(m_folder / "Conversioni/Immagini/foto.png");
    const ProgramOutput output;
    ASSERT_EQ(ConvertImageInWorker({path, "PNG", "400", "1"}, WorkerOptions()), expected::image::kConverted);
    const FreeImageBitmap result = Load(ProgramOutput::File("Immagini", "foto.png"));
    ASSERT_TRUE(expected && result);
    ASSERT_EQ(FreeImage_GetWidth(result.get()), 400u);
    ASSERT_EQ(FreeImage_GetHeight(result.get()), FreeImage_GetHeight(expected.get()));
    for (unsigned y = 0; y < FreeImage_GetHeight(result.get()); ++y)
        ASSERT_EQ(std::memcmp(FreeImage_GetScanLine(result.get(), int(y)),
                              FreeImage_GetScanLine(expected.get(), int(y)), FreeImage_GetLine(result.get())),
                  0)
            << "row " << y;
}
