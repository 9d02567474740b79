/*
 * Checks shrunken JPEG conversions byte for byte against a reference built with plain FreeImage
 * calls. Each case writes a noise JPEG, converts it, then loads and scales the same file the
 * reference way and compares size and pixels. The expected decode scale is part of each case,
 * because decoding at a quarter gives other pixels than decoding whole. A second test plants a
 * comment between two scans of a progressive JPEG and looks for it in the converted picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "BmpResults.h"
#include "PhotoFixtures.h"
#include "ImageFiles.h"

using namespace fixtures;

namespace
{
// A JPEG that is only shrunk is decoded a band at a time and scaled across
// as it is decoded. Whatever the JPEG, the result has the pixels of
// FreeImage's own load of it scaled with FreeImage's Lanczos filter. (CMYK
// JPEGs, whose pixels FreeImage gets wrong, are CmykColourTest's.)
class JpegBandScalingTest : public BmpResultTest
{
};

enum class Kind
{
    Baseline,
    Baseline444,
    Progressive,
    Grey,
    Truncated,
};

// Returns void because gtest's ASSERT macros leave the function they stand in with a plain return.
// The picture is saved first, then its bytes are read back, changed and written over the same
// path.
void WriteJpeg(Kind kind, unsigned width, unsigned height, int orientation, const wxString& path)
{
    switch (kind)
    {
    case Kind::Grey:
        ASSERT_TRUE(SaveAs(Noise(width, height, 8).get(), FIF_JPEG, path, JPEG_QUALITYGOOD));
        break;
    case Kind::Progressive:
        ASSERT_TRUE(SaveAs(Noise(width, height, 24).get(), FIF_JPEG, path, JPEG_QUALITYGOOD | JPEG_PROGRESSIVE));
        break;
    case Kind::Baseline444:
        ASSERT_TRUE(SaveAs(Noise(width, height, 24).get(), FIF_JPEG, path, JPEG_QUALITYGOOD | JPEG_SUBSAMPLING_444));
        break;
    case Kind::Baseline:
    case Kind::Truncated:
        ASSERT_TRUE(SaveAs(Noise(width, height, 24).get(), FIF_JPEG, path, JPEG_QUALITYGOOD));
        break;
    }
    // Orientation 0 leaves the file without EXIF. The EXIF goes in before any cut, so the two
    // thirds are counted on the final file.
    std::string bytes = FileBytes(path);
    if (orientation != 0)
        bytes = WithExif(bytes, CameraExif(orientation));
    // Cut off in its last third: libjpeg fills the missing rows.
    if (kind == Kind::Truncated)
        bytes.resize(bytes.size() * 2 / 3);
    WriteBytes(path, bytes);
}

// Today's way, in FreeImage's calls: the JPEG loaded (at 1/scale), made
// 24-bit and scaled to the stored result's size, then turned upright; a
// picture turned a quarter is turned first.
FreeImageBitmap FreeImageResult(const wxString& path, unsigned scale, int orientation, unsigned width, unsigned height)
{
    struct Turn
    {
        bool mirror;
        double degrees;
    };
    // Indexed by EXIF orientation, 0 to 8, with 0 standing for no EXIF. The mirroring comes before
    // the turn, and positive degrees turn counter-clockwise: 6 is a quarter clockwise, and 4,
    // mirrored and turned by 180, amounts to a top-to-bottom flip.
    static constexpr Turn kTurns[] = {
        {false, 0}, {false, 0},   {true, 0},   {false, 180}, {true, 180},
        {true, 90}, {false, -90}, {true, -90}, {false, 90},
    };
    const std::filesystem::path file = FileSystemPath(path);
    FreeImageBitmap header(LoadImageFile(FIF_JPEG, file, FIF_LOAD_NOPIXELS));
    const unsigned longer = std::max(FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get()));
    // FreeImage takes the wanted longer side in the upper 16 bits of the load flags, and 0 there
    // means full size. Rounding down keeps the ratio from falling below the scale: 2011 / 4 gives
    // 502, and 2011 / 502 is just over 4, so a quarter is chosen.
    const int hint = scale == 1 ? 0 : int(longer / scale) << 16;
    FreeImageBitmap image(LoadImageFile(FIF_JPEG, file, JPEG_ACCURATE | hint));
    // Grey JPEGs load with 8 bits a pixel, while SamePixels takes only 24.
    if (image && FreeImage_GetBPP(image.get()) != 24)
        image.reset(FreeImage_ConvertTo24Bits(image.get()));
    // An empty result is passed on, and SamePixels turns it into a failed comparison.
    if (!image)
        return image;
    const Turn turn = kTurns[orientation];
    // Takes the picture over, flips it in place and gives back either the same bitmap or a new,
    // rotated one.
    const auto turnUpright = [&turn](FreeImageBitmap picture) {
        if (turn.mirror)
            FreeImage_FlipHorizontal(picture.get());
        return turn.degrees == 0 ? std::move(picture) : FreeImageBitmap(FreeImage_Rotate(picture.get(), turn.degrees));
    };
    // Width and height are those of the upright picture, so a quarter turn has to come before
    // scaling: 641 x 479 with orientation 6 becomes 479 x 641, then 300 x 401.
    const bool quarter = turn.degrees == 90 || turn.degrees == -90;
    if (quarter)
        image = turnUpright(std::move(image));
    // At equal size no filter runs, so the 333 x 211 case compares the bare decodes.
    if (FreeImage_GetWidth(image.get()) != width || FreeImage_GetHeight(image.get()) != height)
        image.reset(FreeImage_Rescale(image.get(), int(width), int(height), FILTER_LANCZOS3));
    return quarter ? std::move(image) : turnUpright(std::move(image));
}

// A missing bitmap counts as different, even when both are missing.
bool SamePixels(FIBITMAP* a, FIBITMAP* b)
{
    if (!a || !b || FreeImage_GetWidth(a) != FreeImage_GetWidth(b) ||
        FreeImage_GetHeight(a) != FreeImage_GetHeight(b) || FreeImage_GetBPP(a) != 24 || FreeImage_GetBPP(b) != 24)
        return false;
    // Compares only width * 3 bytes a row, since FreeImage pads rows to a multiple of four bytes
    // and the padding is not picture.
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y)
        if (std::memcmp(FreeImage_GetScanLine(a, y), FreeImage_GetScanLine(b, y), FreeImage_GetWidth(a) * 3) != 0)
            return false;
    return true;
}
} // namespace

TEST_F(JpegBandScalingTest, EveryKindOfJpegGivesThePixelsOfFreeImagesLoadScaled)
{
    struct Case
    {
        const char* name;
        Kind kind;
        unsigned width, height; // as stored
        int orientation;        // 0: no EXIF
        int targetWidth;        // as shown
        // Rounded down, but at least 1: 1001 x 751 at width 333 gives 249.8, so 249, while 2000 x
        // 3 at width 250 gives 0.375, so 1.
        unsigned expectedHeight;
        // From 2011 to 20 pixels is a shrink of about 100 times and expects 4; from 2011 to 32 is
        // about 63 times and expects 1.
        unsigned scale; // the decode at 1/scale the result is made from
    };
    const Case cases[] = {
        {"baseline", Kind::Baseline, 640, 480, 0, 300, 225, 1},
        {"odd sides", Kind::Baseline, 1001, 751, 0, 333, 249, 1},
        {"odd sides, 4:4:4", Kind::Baseline444, 999, 333, 0, 500, 166, 1},
        {"progressive", Kind::Progressive, 801, 601, 0, 250, 187, 1},
        {"grey", Kind::Grey, 777, 555, 0, 200, 142, 1},
        {"truncated", Kind::Truncated, 640, 480, 0, 320, 240, 1},
        {"the same width: decoded, not scaled across", Kind::Baseline, 333, 211, 0, 333, 211, 1},
        {"taller than wide", Kind::Progressive, 301, 1203, 0, 100, 399, 1},
        {"one row high", Kind::Baseline, 2000, 3, 0, 250, 1, 1},
        {"mirrored", Kind::Baseline, 641, 479, 2, 300, 224, 1},
        {"upside down", Kind::Progressive, 641, 479, 3, 300, 224, 1},
        {"upside down and mirrored", Kind::Grey, 641, 479, 4, 300, 224, 1},
        {"on its side", Kind::Baseline, 641, 479, 6, 300, 401, 1},
        {"on its other side, mirrored", Kind::Baseline, 641, 479, 5, 300, 401, 1},
        {"a hundredth: decoded at a quarter", Kind::Baseline, 2011, 1503, 0, 20, 14, 4},
        {"progressive, upside down, decoded at a quarter", Kind::Progressive, 2011, 1503, 3, 20, 14, 4},
        {"grey decoded at a quarter", Kind::Grey, 1503, 2011, 0, 15, 20, 4},
        {"a little more than a sixty-fourth: decoded whole", Kind::Baseline, 2011, 1503, 0, 32, 23, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const wxString source = m_folder / wxString::Format("photo%zu.jpg", i);
        WriteJpeg(c.kind, c.width, c.height, c.orientation, source);
        const FreeImageBitmap result = ConvertToBmp(source, c.targetWidth);
        ASSERT_TRUE(result);
        EXPECT_EQ(FreeImage_GetWidth(result.get()), unsigned(c.targetWidth));
        EXPECT_EQ(FreeImage_GetHeight(result.get()), c.expectedHeight);
        // Built to the size in the table, not to the result's own, so a wrong size cannot slip
        // into the reference.
        const FreeImageBitmap expected =
            FreeImageResult(source, c.scale, c.orientation, unsigned(c.targetWidth), c.expectedHeight);
        EXPECT_TRUE(SamePixels(result.get(), expected.get()));
    }
}

TEST_F(JpegBandScalingTest, MetadataBetweenTheScansOfAProgressiveJpegIsKeptAsFreeImageKeepsIt)
{
    const wxString source = m_folder / "scans.jpg";
    WriteJpeg(Kind::Progressive, 640, 480, 0, source);
    // A comment put before the second scan; no scan holds the bytes FF DA.
    std::string bytes = FileBytes(source);
    // The inner search finds the first scan's marker; adding 2 steps past it, so the outer one
    // stops at the second.
    const std::size_t secondScan = bytes.find("\xFF\xDA", bytes.find("\xFF\xDA") + 2);
    ASSERT_NE(secondScan, std::string::npos);
    const std::string text = "scattata tra le scansioni";
    // FF FE opens a JPEG comment. Its two length bytes, high byte first, count themselves too: 25
    // letters and spaces give 27, written 00 1B. The braces build the string from single chars,
    // which keeps the zero byte.
    bytes.insert(secondScan, "\xFF\xFE" + std::string{char(0), char(text.size() + 2)} + text);
    WriteBytes(source, bytes);

    // Gives an empty string for a missing bitmap or tag. The text is copied out because the tag
    // belongs to the bitmap, here a temporary that is gone after the statement.
    const auto commentOf = [](FIBITMAP* bitmap) {
        FITAG* tag = nullptr;
        return bitmap && FreeImage_GetMetadata(FIMD_COMMENTS, bitmap, "Comment", &tag) && tag
                   ? std::string(static_cast<const char*>(FreeImage_GetTagValue(tag)))
                   : std::string();
    };
    // First makes sure FreeImage itself finds the planted comment; without that, the check on the
    // converted picture would prove nothing.
    ASSERT_EQ(commentOf(Load(source).get()), text);
    EXPECT_EQ(commentOf(ConvertTo(source, "JPG", 300).get()), text);
}
