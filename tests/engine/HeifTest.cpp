#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "PhotoFixtures.h"
#include "TempFolder.h"
#include "common/OutputPaths.h"
#include "InProcessConversion.h"
#include "ImageFiles.h"
#include "common/WorkerJob.h"
#include "image/ImageJob.h"
#include "image/codec/HeifImage.h"
#include "image/codec/ImageSize.h"
#include "image/codec/PixelBudget.h"
#include "image/codec/PngProfile.h"
#include "image/codec/SourceStream.h"

using namespace fixtures;

// HEIC and AVIF pictures made by the encoders people's files come from
// (heif-enc, and avifenc with rav1e), converted as every other picture.
namespace
{
int ExifOrientationOf(FIBITMAP* bitmap)
{
    FITAG* tag = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, "Orientation", &tag) || !tag)
        return 0;
    return *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
}

// heif-enc cannot rotate: its pixi property (16 bytes, right after the
// image's ispe) becomes an irot property of the same length that turns the
// picture a quarter anticlockwise. libheif reads an irot's one byte and
// skips the rest of the box.
std::string WithQuarterTurn(std::string heic)
{
    const std::size_t pixi = heic.find("pixi");
    if (pixi == std::string::npos)
        return {};
    heic.replace(pixi, 4, "irot");
    heic[pixi + 4] = 1;
    return heic;
}

// The rows of a 24-bit bitmap, top first, as one string.
std::string RowsOf(FIBITMAP* bitmap)
{
    std::string rows;
    for (int y = int(FreeImage_GetHeight(bitmap)); y-- > 0;)
        rows.append(reinterpret_cast<const char*>(FreeImage_GetScanLine(bitmap, y)), 3 * FreeImage_GetWidth(bitmap));
    return rows;
}

class HeifTest : public ::testing::Test
{
protected:
    // The picture converted at its own width, and the result's path.
    wxString Convert(const wxString& source, const char* label, unsigned width)
    {
        const Outcome outcome = ConvertImage({source, label, std::to_string(width), "1"}, [this](OutputKind kind) {
            return OutputFolderIn(m_folder.Path() + "/", kind);
        });
        EXPECT_EQ(outcome, expected::image::kConverted) << label;
        return m_folder / "Conversioni/Immagini/" + wxFileName(source).GetName() + "." + wxString(label).Lower();
    }

    TempFolder m_folder;
};
} // namespace

TEST_F(HeifTest, HeicAndAvifComeOutUprightWithTheirSizeInTheFields)
{
    const wxString heic = Fixture("rosso-in-alto.heic");
    const wxString turned = m_folder / "girata.heic";
    WriteBytes(turned, WithQuarterTurn(FileBytes(heic)));
    struct Case
    {
        wxString source;
        unsigned width, height;
        std::string redCorner;
    };
    const Case cases[] = {
        {heic, 60, 40, "top-left"},
        {turned, 40, 60, "bottom-left"},
        {Fixture("rosso-in-alto.avif"), 60, 40, "top-left"},
        {Fixture("girata.avif"), 40, 60, "bottom-left"},
        {Fixture("capovolta.avif"), 60, 40, "bottom-left"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxFileName(c.source).GetFullName().utf8_string());
        const std::optional<PixelSize> size = ImageSizeByExtension(c.source);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
        for (const char* label : {"PNG", "JPG"})
        {
            const FreeImageBitmap result = Load(Convert(c.source, label, c.width));
            ASSERT_TRUE(result) << label;
            EXPECT_EQ(FreeImage_GetWidth(result.get()), c.width);
            EXPECT_EQ(FreeImage_GetHeight(result.get()), c.height);
            EXPECT_EQ(RedCornerOf(result.get()), c.redCorner) << label;
        }
    }
}

TEST_F(HeifTest, AlphaIsKeptWhereTheTargetHoldsIt)
{
    // 40 x 20 red, its right half transparent.
    for (const char* name : {"trasparente.heic", "trasparente.avif"})
    {
        SCOPED_TRACE(name);
        const wxString source = Fixture(name);
        const FreeImageBitmap kept = Load(Convert(source, "PNG", 40));
        ASSERT_TRUE(kept);
        EXPECT_TRUE(Near(PixelAt(kept.get(), 5, 10), Rgba(255, 0, 0), 24)) << Describe(PixelAt(kept.get(), 5, 10));
        EXPECT_EQ(PixelAt(kept.get(), 35, 10).rgbReserved, 0);
        const FreeImageBitmap flat = Load(Convert(source, "JPG", 40));
        ASSERT_TRUE(flat);
        EXPECT_TRUE(Near(PixelAt(flat.get(), 35, 10), Rgba(255, 255, 255), 24))
            << Describe(PixelAt(flat.get(), 35, 10));
    }
}

TEST_F(HeifTest, ExifAndTheColourProfileAreCarriedOver)
{
    // heif-enc keeps a JPEG's EXIF, here one that says the picture lies on
    // its side, and a PNG's profile, here Display P3.
    const wxString withExif = Fixture("camera.heic");
    for (const char* label : {"JPG", "WEBP"})
    {
        const FreeImageBitmap result = Load(Convert(withExif, label, 60));
        ASSERT_TRUE(result) << label;
        EXPECT_EQ(ExifOrientationOf(result.get()), 1) << label;
    }

    const std::string p3 = FileBytes(Fixture("display-p3.icc"));
    ASSERT_FALSE(p3.empty());
    const wxString result = Convert(Fixture("p3.heic"), "PNG", 60);
    const SourceFile file = SourceFile::Open(result);
    const ColourProfile kept = ReadPngProfile(ReadFromSource(file)).value_or(ColourProfile{});
    EXPECT_EQ(std::string(kept.begin(), kept.end()), p3);
}

TEST_F(HeifTest, DamagedFilesAreNotRecognised)
{
    const std::string heic = FileBytes(Fixture("rosso-in-alto.heic"));
    struct Case
    {
        const char* why;
        std::string bytes;
    };
    // The image's stored size, in its ispe property.
    const auto declaring = [&](std::uint32_t side) {
        std::string bytes = heic;
        const std::size_t ispe = bytes.find("ispe");
        for (std::size_t field : {ispe + 8, ispe + 12})
            for (int i = 0; i < 4; ++i)
                bytes[field + i] = char(side >> (24 - 8 * i));
        return bytes;
    };
    const Case cases[] = {
        {"a side above libheif's limit", declaring(60000)},
        {"cut in its image data", heic.substr(0, heic.size() - 100)},
        {"only its file type box", heic.substr(0, 40)},
        {"its boxes overwritten", heic.substr(0, 40) + std::string(heic.size() - 40, '\x55')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        const wxString source = m_folder / "rotta.heic";
        WriteBytes(source, c.bytes);
        const Outcome outcome = ConvertImage({source, "PNG", "60", "1"}, [this](OutputKind kind) {
            return OutputFolderIn(m_folder.Path() + "/", kind);
        });
        EXPECT_EQ(outcome, expected::image::kUnreadableSource);
    }
    // The file type box alone says nothing of a size.
    EXPECT_FALSE(ImageSizeByExtension(m_folder / "rotta.heic"));
}

TEST_F(HeifTest, TilesAndRowsGiveTheSamePixelsOnAnyNumberOfThreads)
{
    struct Case
    {
        const char* name;
        unsigned width, height;
        bool grid;
    };
    const Case cases[] = {
        // A grid of 4 x 3 tiles cropped at the right and the bottom, as
        // phones store their photos.
        {"griglia.heic", 250, 180, true},
        // One picture of three rows of blocks, as heif-enc writes it.
        {"anelli.heic", 256, 192, false},
    };
    ProgramOutput output;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString source = Fixture(c.name);
        EXPECT_EQ(FileBytes(source).find("dimg") != std::string::npos, c.grid);
        // One thread: libheif's own decoder, the tiles in turn.
        const SourceFile file = SourceFile::Open(source);
        const FreeImageBitmap alone = DecodeHeif(file, kMaxPixels, 1);
        ASSERT_TRUE(alone);
        ASSERT_EQ(FreeImage_GetWidth(alone.get()), c.width);
        ASSERT_EQ(FreeImage_GetHeight(alone.get()), c.height);
        ASSERT_EQ(FreeImage_GetBPP(alone.get()), 24u);
        const std::string expected = RowsOf(alone.get());
        for (const unsigned threads : {2u, 16u})
        {
            const FreeImageBitmap decoded = DecodeHeif(file, kMaxPixels, threads);
            ASSERT_TRUE(decoded) << threads << " threads";
            EXPECT_EQ(RowsOf(decoded.get()), expected) << threads << " threads";
        }
        // The worker, locked down, with as many cores as it is given.
        for (const unsigned cores : {1u, 2u, 16u})
        {
            WorkerOptions options;
            options.cores = cores;
            ASSERT_EQ(ConvertImageInWorker({source, "PNG", std::to_string(c.width), "1"}, options),
                      expected::image::kConverted)
                << cores << " cores";
            const wxString path = ProgramOutput::File("Immagini", wxFileName(c.name).GetName() + ".png");
            const FreeImageBitmap result = Load(path);
            ASSERT_TRUE(result) << cores << " cores";
            EXPECT_EQ(RowsOf(result.get()), expected) << cores << " cores";
            wxRemoveFile(path);
        }
    }
}
