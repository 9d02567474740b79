#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "BmpResults.h"
#include "ImageFixtures.h"

using namespace fixtures;

namespace
{
// A JPEG shrunk to a sixty-fourth of its size or less is decoded at a
// quarter of its size, then scaled with Lanczos; anything else is decoded
// whole. JPEGs are decoded with libjpeg's accurate DCT.
class JpegReducedDecodeTest : public BmpResultTest
{
};

// Like a photograph: a sky fading towards the horizon, hills and a sun with
// soft edges, leaves of fine detail, and a little sensor grain everywhere.
FreeImageBitmap PhotoLike(unsigned width, unsigned height)
{
    FreeImageBitmap bitmap(FreeImage_Allocate(width, height, 24));
    std::uint32_t state = 12345;
    for (unsigned y = 0; y < height; ++y)
    {
        const double v = double(y) / height; // 0 at the top
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
        for (unsigned x = 0; x < width; ++x)
        {
            const double u = double(x) / width;
            double red = 90 + 80 * v, green = 140 + 60 * v, blue = 230 - 40 * v;
            const double sun = std::hypot(u - 0.75, v - 0.2) * 12;
            const double glow = std::clamp(2.0 - sun, 0.0, 1.0);
            red += (255 - red) * glow;
            green += (240 - green) * glow;
            blue += (200 - blue) * glow;
            const double ridge = 0.55 + 0.08 * std::sin(u * 9) + 0.03 * std::sin(u * 31);
            const double hill = std::clamp((v - ridge) * 60, 0.0, 1.0);
            const double leaves = 0.5 + 0.5 * std::sin(x * 0.4) * std::sin(y * 0.3 + x * 0.07);
            red += (60 + 40 * leaves - red) * hill;
            green += (110 + 70 * leaves - green) * hill;
            blue += (50 + 20 * leaves - blue) * hill;
            state = state * 1664525u + 1013904223u;
            const double grain = double(state >> 29) - 3.5;
            row[x * 3 + FI_RGBA_RED] = BYTE(std::clamp(red + grain, 0.0, 255.0));
            row[x * 3 + FI_RGBA_GREEN] = BYTE(std::clamp(green + grain, 0.0, 255.0));
            row[x * 3 + FI_RGBA_BLUE] = BYTE(std::clamp(blue + grain, 0.0, 255.0));
        }
    }
    return bitmap;
}

// What the plain FreeImage calls give: the source loaded with the given
// flags, made 24 bits, then scaled with Lanczos to the target size.
FreeImageBitmap LoadAndScale(const wxString& path, int flags, unsigned width, unsigned height)
{
    const std::filesystem::path file = FileSystemPath(path);
    FreeImageBitmap image(LoadImageFile(FileTypeBySignature(file), file, flags));
    if (image && FreeImage_GetBPP(image.get()) != 24)
        image.reset(FreeImage_ConvertTo24Bits(image.get()));
    if (image && (FreeImage_GetWidth(image.get()) != width || FreeImage_GetHeight(image.get()) != height))
        image.reset(FreeImage_Rescale(image.get(), int(width), int(height), FILTER_LANCZOS3));
    return image;
}

bool SamePixels(FIBITMAP* a, FIBITMAP* b)
{
    const unsigned width = FreeImage_GetWidth(a), height = FreeImage_GetHeight(a);
    if (FreeImage_GetWidth(b) != width || FreeImage_GetHeight(b) != height || FreeImage_GetBPP(a) != 24 ||
        FreeImage_GetBPP(b) != 24)
        return false;
    for (unsigned y = 0; y < height; ++y)
        if (std::memcmp(FreeImage_GetScanLine(a, y), FreeImage_GetScanLine(b, y), width * 3) != 0)
            return false;
    return true;
}

// Peak signal-to-noise ratio of two 24-bit images of one size, in decibels.
double Psnr(FIBITMAP* a, FIBITMAP* b)
{
    const unsigned width = FreeImage_GetWidth(a), height = FreeImage_GetHeight(a);
    double squares = 0;
    for (unsigned y = 0; y < height; ++y)
    {
        const BYTE* rowA = FreeImage_GetScanLine(a, y);
        const BYTE* rowB = FreeImage_GetScanLine(b, y);
        for (unsigned i = 0; i < width * 3; ++i)
            squares += double(rowA[i] - rowB[i]) * (rowA[i] - rowB[i]);
    }
    const double meanSquare = squares / (double(width) * height * 3);
    return 10 * std::log10(255.0 * 255.0 / meanSquare);
}
} // namespace

TEST_F(JpegReducedDecodeTest, TheResultHasTheTargetSizeAndThePixelsOfItsDecodePath)
{
    struct Case
    {
        const char* why;
        FREE_IMAGE_FORMAT format; // the source is written as
        const char* name;
        unsigned bpp, width, height;
        int targetWidth;
        unsigned expectedWidth, expectedHeight;
        int requested; // the longer side asked of the JPEG decoder; 0 for none
    };
    const Case cases[] = {
        {"an eighth: decoded whole", FIF_JPEG, "eighth.jpg", 24, 640, 480, 80, 80, 60, 0},
        {"a sixteenth: decoded whole", FIF_JPEG, "sixteenth.jpg", 24, 640, 480, 40, 40, 30, 0},
        {"a sixty-fourth: decoded at a quarter", FIF_JPEG, "quarter.jpg", 24, 640, 480, 10, 10, 7, 160},
        {"just above a sixty-fourth: decoded whole", FIF_JPEG, "whole.jpg", 24, 640, 480, 11, 11, 8, 0},
        {"odd sides", FIF_JPEG, "odd.jpg", 24, 1001, 751, 15, 15, 11, 250},
        {"portrait: the height is the longer side", FIF_JPEG, "tall.jpg", 24, 480, 640, 7, 7, 9, 160},
        {"greyscale", FIF_JPEG, "grey.jpg", 8, 640, 480, 10, 10, 7, 160},
        {"thin: the height reaches the floor of 1", FIF_JPEG, "strip.jpg", 24, 4000, 3, 62, 62, 1, 1000},
        {"one row: the width decides", FIF_JPEG, "row.jpg", 24, 1000, 1, 10, 10, 1, 250},
        {"a thin column: decoded whole", FIF_JPEG, "column.jpg", 24, 3, 4000, 1, 1, 1333, 0},
        {"a PNG is decoded whole", FIF_PNG, "plain.png", 24, 640, 480, 10, 10, 7, 0},
        {"the signature decides: a PNG named .jpg", FIF_PNG, "png.jpg", 24, 640, 480, 10, 10, 7, 0},
        {"the signature decides: a JPEG named .png", FIF_JPEG, "jpeg.png", 24, 640, 480, 10, 10, 7, 160},
    };
    for (const Case& c : cases)
    {
        const wxString source = m_folder / c.name;
        ASSERT_TRUE(SaveAs(Noise(c.width, c.height, c.bpp).get(), c.format, source)) << c.why;
        const FreeImageBitmap result = ConvertToBmp(source, c.targetWidth);
        ASSERT_TRUE(result) << c.why;
        EXPECT_EQ(FreeImage_GetWidth(result.get()), c.expectedWidth) << c.why;
        EXPECT_EQ(FreeImage_GetHeight(result.get()), c.expectedHeight) << c.why;
        const int flags = c.format == FIF_JPEG ? JPEG_ACCURATE | c.requested << 16 : 0;
        const FreeImageBitmap expected = LoadAndScale(source, flags, c.expectedWidth, c.expectedHeight);
        EXPECT_TRUE(SamePixels(result.get(), expected.get())) << c.why;
    }
}

TEST_F(JpegReducedDecodeTest, AReducedDecodeComesCloseToTheWholeDecode)
{
    // Against the whole picture decoded with the same DCT and scaled with the
    // same filter, the reduced decode loses little. Measured on this image:
    // 58 to 59 dB.
    const double minimumPsnr = 55;
    const wxString source = m_folder / "photo.jpg";
    ASSERT_TRUE(SaveAs(PhotoLike(1536, 1024).get(), FIF_JPEG, source, 90));

    // A sixty-fourth of the photo and less, each decoded at a quarter.
    const int widths[] = {24, 20, 16};
    for (const int width : widths)
    {
        const FreeImageBitmap result = ConvertToBmp(source, width);
        ASSERT_TRUE(result) << width;
        const unsigned height = FreeImage_GetHeight(result.get());
        const FreeImageBitmap whole = LoadAndScale(source, JPEG_ACCURATE, unsigned(width), height);
        ASSERT_TRUE(whole) << width;
        ASSERT_FALSE(SamePixels(result.get(), whole.get())) << width << " was decoded whole";
        const double psnr = Psnr(result.get(), whole.get());
        EXPECT_GE(psnr, minimumPsnr) << width;
        RecordProperty("psnr_" + std::to_string(width), std::to_string(psnr));
    }
}
