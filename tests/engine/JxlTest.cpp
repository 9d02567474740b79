// JPEG XL pictures, lossless and lossy, made with libjxl's own encoder and
// converted by the worker as the program starts it, so that libjxl's threads
// run under the lockdown.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <string>
#include <vector>

#include "ColourFixtures.h"
#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "JxlFixtures.h"
#include "PhotoFixtures.h"
#include "TempFolder.h"
#include "common/WorkerJob.h"
#include "image/ImageJob.h"
#include "image/codec/PngProfile.h"
#include "image/codec/SourceStream.h"
#include "image/codec/JxlImage.h"

using namespace fixtures;

namespace
{
// The rows of a bitmap from the top, as libjxl takes them.
std::vector<std::uint8_t> RgbRows(FIBITMAP* bitmap)
{
    // The bytes are packed as red, green, blue with no padding between rows, unlike FreeImage's
    // scanlines, which are padded to four bytes. A 60 x 40 picture therefore gives exactly 60 * 40
    // * 3 = 7200 bytes.
    const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
    std::vector<std::uint8_t> rows;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
        {
            // RGBQUAD keeps its channels in FreeImage's own order, so they are picked by name
            // here; alpha is left out.
            const RGBQUAD colour = PixelAt(bitmap, x, y);
            rows.insert(rows.end(), {colour.rgbRed, colour.rgbGreen, colour.rgbBlue});
        }
    return rows;
}

// The width and height passed on are those of the stored pixels; a turn asked for through the
// options does not swap them here.
std::string Jxl(FIBITMAP* bitmap, const JxlOptions& options)
{
    return JxlOf(RgbRows(bitmap), FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap), false, options);
}

// Converts through the worker at the given width; the result's path.
wxString Convert(const wxString& source, const char* label, unsigned width)
{
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
    // gives a value. After a failed conversion the path is still returned, so callers must check
    // what they load from it.
    EXPECT_EQ(ConvertImageInWorker({source, label, std::to_string(width), "1"}, WorkerOptions()),
              expected::image::kConverted);
    // Rebuilt from the source's base name and the lower-cased label: girata.jxl with PNG gives
    // girata.png. Two sources that differ only in extension would share a result.
    return ProgramOutput::File("Immagini", wxFileName(source).GetName() + "." + wxString(label).Lower());
}

// EXIF orientations run from 1 to 8, so 0 can stand for a missing tag. The tag belongs to the
// bitmap; the value is copied out, so it stays valid after the bitmap is freed.
int ExifOrientationOf(FIBITMAP* bitmap)
{
    FITAG* tag = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, "Orientation", &tag) || !tag)
        return 0;
    return *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
}

// The colour at (x, y) of a result as sRGB: through the profile it carries,
// if any.
RGBQUAD ShownColour(const wxString& png, unsigned x, unsigned y)
{
    const FreeImageBitmap result = Load(png);
    RGBQUAD colour = PixelAt(result.get(), x, y);
    const SourceFile file = SourceFile::Open(png);
    // The profile is read from the bytes of the PNG file itself, while the pixel above comes from
    // FreeImage's load of the same file.
    const std::optional<ColourProfile> profile = ReadPngProfile(ReadFromSource(file));
    // A result without a profile is taken to be sRGB already, so its numbers are returned as they
    // are.
    if (!profile)
        return colour;
    cmsHPROFILE from = cmsOpenProfileFromMem(profile->data(), static_cast<cmsUInt32Number>(profile->size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    // Little CMS reads TYPE_RGB_8 as red, green, blue, whereas RGBQUAD may hold blue first, so the
    // pixel is repacked before the transform.
    const BYTE in[] = {colour.rgbRed, colour.rgbGreen, colour.rgbBlue};
    BYTE out[3] = {};
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(from);
    return Rgba(out[0], out[1], out[2]);
}
} // namespace

// One 60 x 40 picture with its red corner at the top left is stored under several orientations.
// The size read from the header and the converted picture must both describe it as it is meant to
// be seen.
TEST(Jxl, ComesOutUprightWithTheSizeOfItsHeader)
{
    TempFolder folder;
    ProgramOutput output;
    const FreeImageBitmap stored = RedCorner(60, 40);
    struct Case
    {
        const char* name;
        bool lossless;
        std::uint32_t orientation;
        unsigned width, height;
        const char* redCorner;
    };
    // Orientation 6 is a quarter turn clockwise: 60 x 40 becomes 40 x 60 and the top-left corner
    // lands at the top right. 8 turns the other way, to the bottom left, and 3 is a half turn,
    // which keeps the sides and moves the corner to the bottom right.
    const Case cases[] = {
        {"senza-perdita.jxl", true, 1, 60, 40, "top-left"},
        {"girata.jxl", true, 6, 40, 60, "top-right"},
        {"con-perdita.jxl", false, 1, 60, 40, "top-left"},
        {"girata-con-perdita.jxl", false, 8, 40, 60, "bottom-left"},
        {"capovolta.jxl", false, 3, 60, 40, "bottom-right"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString source = folder / c.name;
        JxlOptions options;
        options.lossless = c.lossless;
        options.orientation = c.orientation;
        WriteBytes(source, Jxl(stored.get(), options));
        // The worker's answer must already have its sides swapped for orientations 6 and 8.
        const std::optional<PixelSize> size = ImageSizeInWorker(source, WorkerOptions());
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
        // Asking for the upright width leaves nothing to scale, so the sides can be compared
        // exactly.
        const FreeImageBitmap result = Load(Convert(source, "PNG", c.width));
        ASSERT_TRUE(result);
        EXPECT_EQ(FreeImage_GetWidth(result.get()), c.width);
        EXPECT_EQ(FreeImage_GetHeight(result.get()), c.height);
        EXPECT_EQ(RedCornerOf(result.get()), c.redCorner);
    }
}

TEST(Jxl, KeepsItsColoursAndCarriesItsProfileAndExif)
{
    TempFolder folder;
    ProgramOutput output;
    // An orange in Display P3, well inside sRGB too, and what it is in sRGB.
    const std::vector<std::uint8_t> p3 = DisplayP3Profile();
    const FreeImageBitmap picture = Solid(48, 32, 24, Rgba(200, 100, 50));
    // The expected sRGB colour is worked out with the same intent and 8-bit formats as in
    // ShownColour, so both sides of the later comparison are rounded alike.
    cmsHPROFILE from = cmsOpenProfileFromMem(p3.data(), static_cast<cmsUInt32Number>(p3.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const BYTE orange[] = {200, 100, 50};
    BYTE inSrgb[3] = {};
    cmsDoTransform(transform, orange, inSrgb, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(from);

    for (const bool lossless : {true, false})
    {
        SCOPED_TRACE(lossless ? "lossless" : "lossy");
        const wxString source = folder / (lossless ? "p3.jxl" : "p3-con-perdita.jxl");
        JxlOptions options;
        options.lossless = lossless;
        options.profile = p3;
        // The turn is stated twice, in the EXIF block and in the encoder's options, as 6 both
        // times. If both were applied, the picture would come out turned by 180 degrees.
        const std::string exif = CameraExif(6);
        options.exif.assign(exif.begin(), exif.end());
        options.orientation = 6;
        WriteBytes(source, Jxl(picture.get(), options));

        // The stored 48 x 32 picture stands 32 x 48 once upright, so 32 is its full width and (16,
        // 24) its centre.
        const wxString png = Convert(source, "PNG", 32);
        const RGBQUAD shown = ShownColour(png, 16, 24);
        // Lossless coding is allowed one step per channel for rounding; lossy coding may shift the
        // colour a little further, so it gets four.
        EXPECT_TRUE(Near(shown, Rgba(inSrgb[0], inSrgb[1], inSrgb[2]), lossless ? 1 : 4)) << Describe(shown);
        if (lossless)
        {
            // Kept byte for byte.
            const SourceFile file = SourceFile::Open(png);
            // A missing profile becomes an empty one, so the comparison below fails with a message
            // instead of value() throwing.
            const ColourProfile kept = ReadPngProfile(ReadFromSource(file)).value_or(ColourProfile{});
            EXPECT_EQ(kept, p3);
        }
        // The EXIF travels, saying the upright picture is upright.
        const FreeImageBitmap jpeg = Load(Convert(source, "JPG", 32));
        ASSERT_TRUE(jpeg);
        // The pixels have already been turned, so a tag still saying 6 would make viewers turn
        // them again. A lost tag would show here as 0.
        EXPECT_EQ(ExifOrientationOf(jpeg.get()), 1);
    }
}

// The budget is checked on the header's size, before the pixels are
// allocated; a file cut short is refused, not decoded in part.
TEST(Jxl, ABudgetTooSmallOrAFileCutShortIsRefused)
{
    TempFolder folder;
    ProgramOutput output;
    const FreeImageBitmap stored = RedCorner(60, 40);
    const wxString whole = folder / "intera.jxl";
    WriteBytes(whole, Jxl(stored.get(), JxlOptions{}));
    const SourceFile file = SourceFile::Open(whole);
    // The limit is inclusive: the picture has 60 * 40 = 2400 pixels, so a budget of 2399 refuses
    // it and 2400 lets it through.
    EXPECT_FALSE(DecodeJxl(file, 60 * 40 - 1, 1));
    EXPECT_TRUE(DecodeJxl(file, 60 * 40, 1));

    const wxString cut = folder / "tagliata.jxl";
    const std::string bytes = FileBytes(whole);
    // The bytes come from the file that has just been decoded in full, so the cut is the only
    // difference.
    WriteBytes(cut, bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(ConvertImageInWorker({cut, "PNG", "60", "40"}, WorkerOptions()), expected::image::kUnreadableSource);
}
