/*
 * Converts BMPs with larger headers to PNG and holds them, row by row, against the same picture
 * from a plainer source. The pairs come either from one BMP whose header is rewritten in memory or
 * from ready-made ImageMagick files. AsPng runs the conversion and loads its result, and
 * ExpectSamePixels calls it for both sources after checking the size read from the header. Results
 * are named after the source's base name, so the two files of a pair need different names. The
 * last test damages header fields and expects the conversion to refuse each file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "BmpFixtures.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "common/OutputPaths.h"
#include "InProcessConversion.h"
#include "image/codec/ImageSize.h"

using namespace fixtures;

// BMPs with version 4 and 5 headers, as GIMP and ImageMagick write them,
// give the same pixels as the same picture with the classic header.
namespace
{
// GoogleTest builds a new fixture for each test, so every test has its own folder, while the cases
// inside one test share it and reuse its file names.
class ModernBmpTest : public ::testing::Test
{
protected:
    // The source converted to PNG at its own width: every pixel, alpha included.
    FreeImageBitmap AsPng(const wxString& source, const wxString& width)
    {
        // The callback puts the output tree under the temporary folder, so nothing is written
        // beside the test program.
        const Outcome outcome = ConvertImage({source, "PNG", width, "1"}, [this](OutputKind kind) {
            return OutputFolderIn(m_folder.Path() + "/", kind);
        });
        EXPECT_EQ(outcome.caption, "Completato") << source;
        return Load(m_folder / "Conversioni/Immagini/" + wxFileName(source).GetName() + ".png");
    }

    void ExpectSamePixels(const wxString& modern, const wxString& classic, unsigned width, unsigned height)
    {
        // Files with rows from the top store a negative height, yet the size must come out
        // positive, as for the others.
        const std::optional<PixelSize> size = ImageSizeByExtension(modern);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, width);
        EXPECT_EQ(size->height, height);
        const FreeImageBitmap expected = AsPng(classic, std::to_string(width));
        const FreeImageBitmap result = AsPng(modern, std::to_string(width));
        ASSERT_TRUE(expected && result);
        // Depth is compared first because rowBytes is taken from the expected bitmap alone and
        // would not fit rows of another depth.
        ASSERT_EQ(FreeImage_GetBPP(result.get()), FreeImage_GetBPP(expected.get()));
        // FreeImage_GetLine leaves out the padding, whose content does not matter: a 24-bit row of
        // 31 pixels has 93 bytes of pixels in a pitch of 96.
        const unsigned rowBytes = FreeImage_GetLine(expected.get());
        for (unsigned y = 0; y < height; ++y)
            ASSERT_EQ(
                std::memcmp(FreeImage_GetScanLine(result.get(), y), FreeImage_GetScanLine(expected.get(), y), rowBytes),
                0)
                << "row " << y;
    }

    TempFolder m_folder;
};
} // namespace

TEST_F(ModernBmpTest, LargerHeadersGiveThePixelsOfTheClassicOne)
{
    struct Case
    {
        unsigned bpp;
        BmpHeader header;
        const char* why;
    };
    const Case cases[] = {
        {24, {108, false, false}, "version 4, 24 bits"},
        {24, {124, false, true}, "version 5, 24 bits, rows from the top"},
        {32, {108, true, false}, "version 4, 32 bits with bit fields"},
        {32, {124, true, true}, "version 5, 32 bits with bit fields, rows from the top"},
        {32, {124, false, false}, "version 5, 32 bits without bit fields"},
        {8, {124, false, false}, "version 5 with a palette"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        // The odd width makes 24-bit and 8-bit rows need padding (93 bytes to 96, 31 to 32), so a
        // wrong row length would shift the pixels. The palette case starts from 24 bits, which the
        // quantizer needs as input.
        FreeImageBitmap picture = Noise(31, 17, c.bpp == 8 ? 24 : c.bpp);
        if (c.bpp == 8)
            picture.reset(FreeImage_ColorQuantize(picture.get(), FIQ_WUQUANT));
        const wxString classic = m_folder / "classica.bmp";
        ASSERT_TRUE(SaveAs(picture.get(), FIF_BMP, classic));
        const wxString modern = m_folder / "moderna.bmp";
        // Made from the classic file's own bytes, so both files hold the same picture.
        WriteBytes(modern, WithLargerHeader(FileBytes(classic), c.header));
        ExpectSamePixels(modern, classic, 31, 17);
    }
}

TEST_F(ModernBmpTest, ImageMagicksDefaultBmpsGiveThePixelsOfItsClassicOnes)
{
    // ImageMagick's BMPs of a 40 x 30 RGBA noise PNG. Its classic BMP drops
    // alpha, so the 32-bit one is held against the PNG.
    struct Case
    {
        const char* modern;
        const char* classic;
        const char* why;
    };
    const Case cases[] = {
        {"rumore-v5-24.bmp", "rumore-v3-24.bmp", "24 bits"},
        {"rumore-v5-32.bmp", "rumore.png", "32 bits with bit fields"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        const std::string modern = FileBytes(Fixture(c.modern));
        // The header's size field takes the four bytes at offset 14, right after the file header,
        // so 14 + 4 = 18 bytes must exist before it is read.
        ASSERT_GE(modern.size(), 18u);
        ASSERT_EQ(Get32(modern, 14), 124u) << "a version 5 header";
        ExpectSamePixels(Fixture(c.modern), Fixture(c.classic), 40, 30);
    }
}

TEST_F(ModernBmpTest, HostileHeadersAreRefusedBeforeAnythingLarge)
{
    const wxString classic = m_folder / "classica.bmp";
    ASSERT_TRUE(SaveAs(Noise(31, 17, 24).get(), FIF_BMP, classic));
    const std::string modern = WithLargerHeader(FileBytes(classic), {124, false, false});
    // Each call patches a fresh copy of the valid file, so a case differs from it only in the
    // fields it names.
    const auto patched = [&](std::initializer_list<std::pair<std::size_t, std::uint32_t>> fields) {
        std::string bytes = modern;
        for (const auto& [at, value] : fields)
            Put32(bytes, at, value);
        return bytes;
    };
    struct Case
    {
        const char* why;
        std::string bytes;
    };
    // Offset 10 holds the start of the pixels, 18 the width, 22 the height and 30 the compression,
    // where 4 means JPEG. The two headers take 14 + 124 = 138 bytes, so both a pixel start of 100
    // and a cut at 60 fall inside them. 100000 x 100000 is ten billion pixels.
    const Case cases[] = {
        {"pixels said to start inside the header", patched({{10, 100}})},
        {"a picture above the pixel budget", patched({{18, 100000}, {22, 100000}})},
        {"a width of over two billion", patched({{18, 0x80000001}})},
        {"an embedded JPEG", patched({{30, 4}})},
        {"cut inside the header", modern.substr(0, 60)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        const wxString source = m_folder / "ostile.bmp";
        WriteBytes(source, c.bytes);
        const Outcome outcome = ConvertImage({source, "PNG", "31", "1"}, [this](OutputKind kind) {
            return OutputFolderIn(m_folder.Path() + "/", kind);
        });
        EXPECT_EQ(outcome.text, "Formato del file originale non riconosciuto o impossibile da caricare.");
    }
}
