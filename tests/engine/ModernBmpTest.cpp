#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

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
std::uint32_t Get32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

struct Header
{
    std::uint32_t infoSize;
    bool bitFields;
    bool topDown;
};

// The classic BMP `classic` rewritten with a larger header: the classic
// header's 40 bytes, then the masks (standard byte order, alpha in the top
// byte), an sRGB colour space and zeros; rows from the top when asked.
std::string WithLargerHeader(const std::string& classic, Header header)
{
    const std::uint32_t pixelsAt = Get32(classic, 10);
    const std::uint32_t width = Get32(classic, 18);
    const auto height = static_cast<std::int32_t>(Get32(classic, 22));
    const std::uint16_t bpp = static_cast<std::uint16_t>(classic[28] | classic[29] << 8);
    const bool classicMasks = Get32(classic, 30) == 3;
    const std::size_t restAt = 54 + (classicMasks ? 12 : 0);

    std::string extra(header.infoSize - 40, '\0');
    const std::uint32_t masks[] = {0x00FF0000, 0x0000FF00, 0x000000FF, bpp == 32 ? 0xFF000000u : 0};
    for (int i = 0; i < 4; ++i)
        Put32(extra, 4 * i, masks[i]);
    extra.replace(16, 4, "BGRs");

    std::string pixels = classic.substr(pixelsAt);
    if (header.topDown)
    {
        const std::size_t stride = (width * bpp + 31) / 32 * 4;
        std::string flipped;
        for (std::int32_t row = height - 1; row >= 0; --row)
            flipped += pixels.substr(row * stride, stride);
        pixels = flipped;
    }
    std::string result = classic.substr(0, 54) + extra + classic.substr(restAt, pixelsAt - restAt) + pixels;
    Put32(result, 2, static_cast<std::uint32_t>(result.size()));
    Put32(result, 10, pixelsAt - static_cast<std::uint32_t>(restAt) + 14 + header.infoSize);
    Put32(result, 14, header.infoSize);
    Put32(result, 22, static_cast<std::uint32_t>(header.topDown ? -height : height));
    Put32(result, 30, header.bitFields ? 3 : 0);
    return result;
}

class ModernBmpTest : public ::testing::Test
{
protected:
    // The source converted to PNG at its own width: every pixel, alpha included.
    FreeImageBitmap AsPng(const wxString& source, const wxString& width)
    {
        const Outcome outcome = ConvertImage({source, "PNG", width, "1"}, [this](OutputKind kind) {
            return OutputFolderIn(m_folder.Path() + "/", kind);
        });
        EXPECT_EQ(outcome.caption, "Completato") << source;
        return Load(m_folder / "Conversioni/Immagini/" + wxFileName(source).GetName() + ".png");
    }

    void ExpectSamePixels(const wxString& modern, const wxString& classic, unsigned width, unsigned height)
    {
        const std::optional<PixelSize> size = ImageSizeByExtension(modern);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, width);
        EXPECT_EQ(size->height, height);
        const FreeImageBitmap expected = AsPng(classic, std::to_string(width));
        const FreeImageBitmap result = AsPng(modern, std::to_string(width));
        ASSERT_TRUE(expected && result);
        ASSERT_EQ(FreeImage_GetBPP(result.get()), FreeImage_GetBPP(expected.get()));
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
        Header header;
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
        FreeImageBitmap picture = Noise(31, 17, c.bpp == 8 ? 24 : c.bpp);
        if (c.bpp == 8)
            picture.reset(FreeImage_ColorQuantize(picture.get(), FIQ_WUQUANT));
        const wxString classic = m_folder / "classica.bmp";
        ASSERT_TRUE(SaveAs(picture.get(), FIF_BMP, classic));
        const wxString modern = m_folder / "moderna.bmp";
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
