#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "ImageFixtures.h"
#include "image/codec/ImageScaling.h"

using namespace fixtures;

namespace
{
// The bitmap `actual` is `expected` in size, type, pixels, metadata and
// resolution.
void ExpectSameBitmap(FIBITMAP* actual, FIBITMAP* expected)
{
    ASSERT_TRUE(actual && expected);
    ASSERT_EQ(FreeImage_GetWidth(actual), FreeImage_GetWidth(expected));
    ASSERT_EQ(FreeImage_GetHeight(actual), FreeImage_GetHeight(expected));
    ASSERT_EQ(FreeImage_GetBPP(actual), FreeImage_GetBPP(expected));
    for (unsigned y = 0; y < FreeImage_GetHeight(expected); ++y)
        ASSERT_EQ(std::memcmp(FreeImage_GetScanLine(actual, y), FreeImage_GetScanLine(expected, y),
                              FreeImage_GetLine(expected)),
                  0)
            << "row " << y;
    EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_COMMENTS, actual), FreeImage_GetMetadataCount(FIMD_COMMENTS, expected));
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(actual), FreeImage_GetDotsPerMeterX(expected));
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(actual), FreeImage_GetDotsPerMeterY(expected));
}

FreeImageBitmap NoiseWithMetadata(unsigned width, unsigned height, unsigned bpp)
{
    FreeImageBitmap bitmap = Noise(width, height, bpp);
    FreeImage_SetDotsPerMeterX(bitmap.get(), 11811);
    FreeImage_SetDotsPerMeterY(bitmap.get(), 3937);
    FITAG* tag = FreeImage_CreateTag();
    const char comment[] = "scattata al tramonto";
    FreeImage_SetTagKey(tag, "Comment");
    FreeImage_SetTagType(tag, FIDT_ASCII);
    FreeImage_SetTagCount(tag, sizeof comment);
    FreeImage_SetTagLength(tag, sizeof comment);
    FreeImage_SetTagValue(tag, comment);
    FreeImage_SetMetadata(FIMD_COMMENTS, bitmap.get(), "Comment", tag);
    FreeImage_DeleteTag(tag);
    return bitmap;
}

// 97 x 61 samples of a 16-bit or float type drawn at random from 0 to fullScale.
template <typename Sample>
FreeImageBitmap NoiseOfType(FREE_IMAGE_TYPE type, unsigned channels, Sample fullScale)
{
    const unsigned width = 97, height = 61;
    FreeImageBitmap bitmap(FreeImage_AllocateT(type, width, height));
    std::uint32_t state = 99;
    for (unsigned y = 0; y < height; ++y)
    {
        auto* samples = reinterpret_cast<Sample*>(FreeImage_GetScanLine(bitmap.get(), y));
        for (unsigned i = 0; i < width * channels; ++i)
        {
            state = state * 1664525u + 1013904223u;
            samples[i] = Sample(fullScale * double(state >> 16) / 65535.0);
        }
    }
    return bitmap;
}
} // namespace

// 24- and 32-bit pictures go through the program's own Lanczos filter, on
// strips of rows over several threads; whatever the shape, growing or
// shrinking, to a single pixel or row, and however many cores, the result
// must be the one of a single FreeImage_Rescale call.
TEST(ImageScaling, StandardBitmapsGiveExactlyOneRescaleCall)
{
    struct Case
    {
        unsigned width, height;
        int newWidth, newHeight;
    };
    const Case cases[] = {
        {397, 263, 140, 92},                 // smaller both ways
        {397, 263, 45, 29},                  // to less than one strip per thread
        {97, 61, 311, 195},                  // larger both ways
        {97, 61, 300, 40},                   // wider and lower
        {397, 263, 120, 300},                // narrower and taller
        {397, 263, 397, 100},                // lower only
        {397, 263, 150, 263},                // narrower only
        {397, 1, 100, 1},                    // a single row
        {1, 263, 1, 90},                     // a single column
        {397, 263, 1, 1},      {1, 1, 5, 3}, // one pixel grown
        {1201, 801, 427, 284},               // a photo's share of shrinking, at odd sizes
    };
    for (const unsigned bpp : {24u, 32u})
        for (const Case& c : cases)
        {
            const FreeImageBitmap source = NoiseWithMetadata(c.width, c.height, bpp);
            const FreeImageBitmap expected(FreeImage_Rescale(source.get(), c.newWidth, c.newHeight, FILTER_LANCZOS3));
            // Lying on its side for a quarter turn afterwards: the pixels of
            // the picture turned first, then scaled.
            const FreeImageBitmap turned(FreeImage_Rotate(source.get(), 90));
            const FreeImageBitmap turnedScaled(
                FreeImage_Rescale(turned.get(), c.newHeight, c.newWidth, FILTER_LANCZOS3));
            const FreeImageBitmap turnedBack(FreeImage_Rotate(turnedScaled.get(), -90));
            // Every core, and one, as in a batch.
            for (const unsigned cores : {0u, 1u})
            {
                SCOPED_TRACE(testing::Message() << bpp << " bits, " << c.width << "x" << c.height << " to "
                                                << c.newWidth << "x" << c.newHeight << " on " << cores << " cores");
                const FreeImageBitmap scaled =
                    ScaleWithLanczos(FreeImageBitmap(FreeImage_Clone(source.get())), c.newWidth, c.newHeight, cores);
                ExpectSameBitmap(scaled.get(), expected.get());
                const FreeImageBitmap scaledOnItsSide = ScaleWithLanczos(
                    FreeImageBitmap(FreeImage_Clone(source.get())), c.newWidth, c.newHeight, cores, TurnAfter::Quarter);
                ExpectSameBitmap(scaledOnItsSide.get(), turnedBack.get());
            }
        }
}

// A picture that arrives row by row from the top, in reads of any length,
// comes out as FreeImage_Rescale makes it whole, with the metadata of the
// bitmap it is told to take them from.
TEST(ImageScaling, RowsScaledAsTheyArriveGiveExactlyOneRescaleCall)
{
    struct Case
    {
        unsigned width, height;
        int newWidth, newHeight;
    };
    const Case cases[] = {
        {397, 263, 140, 92},   // smaller both ways, a short last band
        {397, 64, 45, 29},     // two whole bands
        {397, 263, 397, 100},  // the same width: rows copied, then scaled down
        {397, 263, 150, 263},  // narrower only
        {397, 263, 120, 300},  // narrower and taller: the pass down on the narrowed picture
        {397, 263, 397, 40},   // lower only: a window of many rows
        {200, 1500, 100, 20},  // a window longer than the ring's bands
        {397, 1, 100, 1},      // a single row
        {1201, 801, 427, 284}, // a photo's share of shrinking, at odd sizes
    };
    for (const Case& c : cases)
    {
        const FreeImageBitmap source = NoiseWithMetadata(c.width, c.height, 24);
        const FreeImageBitmap expected(FreeImage_Rescale(source.get(), c.newWidth, c.newHeight, FILTER_LANCZOS3));
        for (const unsigned cores : {0u, 1u, 3u})
        {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.newWidth << "x" << c.newHeight
                                            << " on " << cores << " cores");
            unsigned next = 0;
            const auto read = [&](unsigned count, BYTE* const* rows) {
                for (unsigned r = 0; r < count; ++r, ++next)
                    std::memcpy(rows[r], FreeImage_GetScanLine(source.get(), int(c.height - 1 - next)), c.width * 3);
                return true;
            };
            const FreeImageBitmap scaled =
                ScaleRowsWithLanczos(read, {c.width, c.height}, c.newWidth, c.newHeight, source.get(), cores);
            EXPECT_EQ(next, c.height);
            ExpectSameBitmap(scaled.get(), expected.get());
            // To be turned a quarter afterwards: the pass down comes first
            // and runs on the rows as they come.
            next = 0;
            const FreeImageBitmap scaledOnItsSide = ScaleRowsWithLanczos(
                read, {c.width, c.height}, c.newWidth, c.newHeight, source.get(), cores, TurnAfter::Quarter);
            EXPECT_EQ(next, c.height);
            ExpectSameBitmap(scaledOnItsSide.get(), ScaleWithLanczos(FreeImageBitmap(FreeImage_Clone(source.get())),
                                                                     c.newWidth, c.newHeight, cores, TurnAfter::Quarter)
                                                        .get());
        }
    }
}

TEST(ImageScaling, RowsThatCannotBeReadGiveNoPicture)
{
    const FreeImageBitmap source = Noise(300, 200, 24);
    for (const TurnAfter turn : {TurnAfter::None, TurnAfter::Quarter})
        for (const unsigned failing : {0u, 40u, 199u})
        {
            unsigned next = 0;
            const auto read = [&](unsigned count, BYTE* const*) {
                next += count;
                return next <= failing;
            };
            EXPECT_FALSE(ScaleRowsWithLanczos(read, {300, 200}, 100, 66, source.get(), 0, turn)) << failing;
            // Reading stops at the first failure.
            EXPECT_LE(next, failing + 32) << failing;
        }
}

// Other pixel types go through FreeImage's own filter, pass by pass, in the
// order that gives the pixels of one call.
TEST(ImageScaling, OtherPixelTypesGiveExactlyOneRescaleCall)
{
    const FreeImageBitmap sources[] = {
        NoiseOfType<WORD>(FIT_UINT16, 1, 65535),
        NoiseOfType<float>(FIT_FLOAT, 1, 1.0f),
        NoiseOfType<WORD>(FIT_RGB16, 3, 65535),
        NoiseOfType<float>(FIT_RGBAF, 4, 1.0f),
    };
    for (const FreeImageBitmap& source : sources)
        for (const auto& [newWidth, newHeight] : {std::pair{40, 25}, std::pair{150, 95}})
        {
            SCOPED_TRACE(testing::Message()
                         << "type " << FreeImage_GetImageType(source.get()) << " to " << newWidth << "x" << newHeight);
            const FreeImageBitmap expected(FreeImage_Rescale(source.get(), newWidth, newHeight, FILTER_LANCZOS3));
            const FreeImageBitmap scaled =
                ScaleWithLanczos(FreeImageBitmap(FreeImage_Clone(source.get())), newWidth, newHeight);
            ExpectSameBitmap(scaled.get(), expected.get());
        }
}
