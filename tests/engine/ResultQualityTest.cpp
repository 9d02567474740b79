// JPEG and WebP results are written at the source's quality: a JPEG's own,
// estimated from its tables, up to 95, and 90 for any other source.

#include <gtest/gtest.h>

#include <string>

#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "common/OutputFile.h"
#include "common/WorkerJob.h"
#include "image/ImageJob.h"
#include "image/codec/FreeImageFile.h"
#include "image/codec/SourceStream.h"
#include "image/codec/WebpWriter.h"
#include "image/codec/JpegQuality.h"

using namespace fixtures;

namespace
{
std::optional<int> QualityOf(const wxString& path)
{
    const SourceFile file = SourceFile::Open(path);
    return EstimateJpegQuality(ReadFromSource(file));
}

wxString ConvertInWorker(const wxString& source, const char* label)
{
    EXPECT_EQ(ConvertImageInWorker({source, label, "40", "30"}, WorkerOptions()), expected::image::kConverted);
    return ProgramOutput::File("Immagini", wxFileName(source).GetName() + "." + wxString(label).Lower());
}
} // namespace

TEST(ResultQuality, TheEstimateIsTheQualityLibjpegSavedAt)
{
    TempFolder folder;
    for (const unsigned bpp : {24u, 8u})
        for (const int quality : {10, 50, 60, 75, 92, 98, 100})
        {
            SCOPED_TRACE(std::to_string(bpp) + " bits at " + std::to_string(quality));
            const wxString path = folder / "foto.jpg";
            ASSERT_TRUE(SaveAs(Noise(40, 30, bpp).get(), FIF_JPEG, path, quality));
            EXPECT_EQ(QualityOf(path), quality);
        }
    const wxString png = folder / "foto.png";
    ASSERT_TRUE(SaveAs(Noise(40, 30, 24).get(), FIF_PNG, png));
    EXPECT_EQ(QualityOf(png), std::nullopt);
}

TEST(ResultQuality, JpegResultsKeepTheSourcesQualityUpTo95AndTakeNinetyFromOthers)
{
    TempFolder folder;
    ProgramOutput output;
    struct Case
    {
        const char* name;
        FREE_IMAGE_FORMAT format;
        int sourceQuality;
        int resultQuality;
    };
    const Case cases[] = {
        {"bassa.jpg", FIF_JPEG, 60, 60},
        {"fotocamera.jpg", FIF_JPEG, 92, 92},
        {"altissima.jpg", FIF_JPEG, 98, 95},
        {"disegno.png", FIF_PNG, 0, 90},
        {"lossless.webp", FIF_WEBP, WEBP_LOSSLESS, 90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString source = folder / c.name;
        ASSERT_TRUE(SaveAs(Noise(40, 30, 24).get(), c.format, source, c.sourceQuality));
        EXPECT_EQ(QualityOf(ConvertInWorker(source, "JPG")), c.resultQuality);
    }
}

TEST(ResultQuality, WebpResultsTakeAJpegsQualityAndNinetyFromOthers)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString png = folder / "disegno.png";
    const wxString jpeg = folder / "foto.jpg";
    ASSERT_TRUE(SaveAs(Noise(40, 30, 24).get(), FIF_PNG, png));
    ASSERT_TRUE(SaveAs(Noise(40, 30, 24).get(), FIF_JPEG, jpeg, 80));
    struct Case
    {
        wxString source;
        int quality;
    };
    for (const Case& c : {Case{png, 90}, Case{jpeg, 80}})
    {
        SCOPED_TRACE(c.source.utf8_string());
        const std::string result = FileBytes(ConvertInWorker(c.source, "WEBP"));
        // The source's pixels as the conversion decodes them, written by the
        // same writer at the expected quality and at libwebp's default.
        const FreeImageBitmap pixels(
            LoadImageFile(FileTypeBySignature(FileSystemPath(c.source)), FileSystemPath(c.source), JPEG_ACCURATE));
        for (const int quality : {c.quality, 75})
        {
            const wxString expected = folder / ("q" + std::to_string(quality) + ".webp");
            OutputFile file(expected);
            ASSERT_TRUE(WriteWebp(pixels.get(), quality, file) && file.Publish());
            EXPECT_EQ(result == FileBytes(expected), quality == c.quality) << quality;
        }
    }
}
