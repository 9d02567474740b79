// Camera files, developed by FreeImage's LibRaw in the worker as the
// program starts it.

#include <gtest/gtest.h>

#include <string>

#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "TiffFixtures.h"
#include "common/WorkerJob.h"
#include "image/ImageJob.h"

using namespace fixtures;

namespace
{
unsigned Brightness(RGBQUAD colour)
{
    return unsigned(colour.rgbRed) + colour.rgbGreen + colour.rgbBlue;
}
} // namespace

// The DNG holds a landscape preview and a sensor picture that stands upright
// once turned a quarter: the result is the developed sensor picture, turned,
// and the size fields show its size.
TEST(CameraRaw, TheDevelopedPictureComesOutUprightWithTheSizeOfItsHeader)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString source = folder / "IMG_0001.DNG";
    ASSERT_TRUE(WriteDng(source, 60, 40, 6));

    const std::optional<PixelSize> size = ImageSizeInWorker(source, WorkerOptions());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 40u);
    EXPECT_EQ(size->height, 60u);

    ASSERT_EQ(ConvertImageInWorker({source, "PNG", "40", "60"}, WorkerOptions()), expected::image::kConverted);
    const FreeImageBitmap result = Load(ProgramOutput::File("Immagini", "IMG_0001.png"));
    ASSERT_TRUE(result);
    EXPECT_EQ(FreeImage_GetWidth(result.get()), 40u);
    EXPECT_EQ(FreeImage_GetHeight(result.get()), 60u);
    // The stored left half, bright, is now the top; the preview is red.
    const RGBQUAD top = PixelAt(result.get(), 20, 10);
    const RGBQUAD bottom = PixelAt(result.get(), 20, 50);
    EXPECT_GT(Brightness(top), 2 * Brightness(bottom)) << Describe(top) << " over " << Describe(bottom);
    EXPECT_TRUE(Near(Rgba(top.rgbRed, top.rgbRed, top.rgbRed), top, 40)) << "not grey: " << Describe(top);
}
