/*
 * Runs ConvertImage on pictures built with FreeImage and checks the Outcome it returns, the file
 * it leaves behind and the order in which it refuses bad requests. The fixture gives a test its
 * own temporary folder: sources go into its root, results into Conversioni/Immagini below it,
 * named after the source with the lower-cased label as extension. A typical test writes a source
 * with Make, calls Convert, then loads Output and compares size, depth and pixels. Tables that
 * reuse one source name overwrite the same files row after row, so a row must check its result
 * before the next one runs.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "PosixOnlyFiles.h"
#include "TempFolder.h"
#include "common/NativePath.h"
#include "common/OutputPaths.h"
#include "InProcessConversion.h"

using namespace fixtures;

namespace
{
// Names with accents must come through here: a plain wxString built from a char pointer is decoded
// by the current locale, which need not be UTF-8.
wxString U8(const char* text)
{
    return wxString::FromUTF8(text);
}

using namespace expected::image;

const RGBQUAD kRed = Rgba(0xFF, 0, 0);
const RGBQUAD kWhite = Rgba(0xFF, 0xFF, 0xFF);
const RGBQUAD kClear = Rgba(0, 0xFF, 0, 0); // green that must never show

// GoogleTest builds a new fixture object for each test, so the folder starts empty and the call
// count at zero; within one test both carry over from one Convert to the next.
class ImageConversionTest : public ::testing::Test
{
protected:
    // Runs a conversion into this test's folder, counting the rule's calls.
    Outcome Convert(const wxString& source, const wxString& label, const wxString& width, const wxString& height = "1")
    {
        // The height defaults to "1" because the result's height is worked out from the width; the
        // field only has to pass the size check. The lambda stands in for the rule that picks the
        // output folder and keeps the output inside the temporary folder.
        return ConvertImage({source, label, width, height}, [this](OutputKind kind) {
            ++m_ruleCalls;
            return OutputFolderIn(m_folder.Path() + "/", kind);
        });
    }

    wxString Source(const wxString& name) const { return m_folder / name; }
    wxString OutputFolderPath() const { return m_folder / "Conversioni/Immagini"; }
    wxString Output(const wxString& name) const { return OutputFolderPath() + "/" + name; }
    // Looks for the outer folder, not Immagini, so that even a path made only halfway counts as a
    // change to the disk.
    bool OutputFolderExists() const { return wxFileName::DirExists(m_folder / "Conversioni"); }

    // Writes a bitmap as a source and returns its path. It uses EXPECT because ASSERT needs a
    // function returning void; a failed save is therefore recorded, yet the test goes on with the
    // path. The format is given apart from the name, so a test can make the two disagree.
    wxString Make(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, const wxString& name)
    {
        const wxString path = Source(name);
        EXPECT_TRUE(SaveAs(bitmap, format, path)) << name;
        return path;
    }

    TempFolder m_folder;
    // Counts how often the conversion asked for an output folder. It is not reset between
    // conversions, so a test compares it with the total so far.
    int m_ruleCalls = 0;
};

// Each source kind is 40 x 40, red, with its top-left quarter transparent
// (green under a zero alpha) where the kind has transparency.
enum class Kind
{
    Jpeg24,
    Png32Alpha,
    PaletteWithTransparentColour,
    GifWithTransparentColour,
    Grey8
};

// Each call writes the same source.img, replacing the one before. The extension names none of the
// formats saved here, so the conversion has to recognise the content, and the result is named
// source plus the label's extension.
wxString MakeSource(Kind kind, const TempFolder& folder)
{
    const wxString path = folder / "source.img";
    switch (kind)
    {
    case Kind::Jpeg24:
        // The high JPEG quality keeps the flat red close to its value, so that the tolerance in
        // the test is left for the second encoding.
        SaveAs(Solid(40, 40, 24, kRed).get(), FIF_JPEG, path, JPEG_QUALITYSUPERB);
        break;
    case Kind::Png32Alpha:
    {
        FreeImageBitmap image = Solid(40, 40, 32, kRed);
        // The hidden colour is green so that mistakes show: a target without alpha must come out
        // white here, and green would mean the alpha was dropped without blending.
        Paint(image.get(), 0, 0, 20, 20, kClear);
        SaveAs(image.get(), FIF_PNG, path);
        break;
    }
    case Kind::PaletteWithTransparentColour:
    case Kind::GifWithTransparentColour:
    {
        // Index 0 is the green that becomes transparent and index 1 the red. The two rectangles
        // painted with index 1 cover the right half and the bottom-left quarter, which leaves out
        // just the top-left quarter.
        FreeImageBitmap image = Palette(40, 40, {Rgba(0, 0xFF, 0), kRed});
        PaintIndex(image.get(), 20, 0, 20, 40, 1);
        PaintIndex(image.get(), 0, 20, 20, 20, 1);
        // Entry i of the table is the alpha of palette index i: index 0 is fully transparent,
        // index 1 opaque.
        BYTE alpha[] = {0, 0xFF};
        FreeImage_SetTransparencyTable(image.get(), alpha, 2);
        SaveAs(image.get(), kind == Kind::GifWithTransparentColour ? FIF_GIF : FIF_PNG, path);
        break;
    }
    case Kind::Grey8:
        SaveAs(GreyRamp(40, 40).get(), FIF_PNG, path);
        break;
    }
    return path;
}
} // namespace

// The rows fix the order of the checks: missing file, then size, then icon area, then label. Each
// row with two faults expects the earlier one, as with GIF at 0 x 0, which reports the size and
// not the label.
TEST_F(ImageConversionTest, RefusalsBeforeTheSourceIsExaminedLeaveTheDiskAlone)
{
    const wxString picture = Make(Solid(8, 8, 24, kRed).get(), FIF_PNG, "picture.png");
    struct Case
    {
        const char* why;
        wxString source;
        const char* label;
        const char* width;
        const char* height;
        Outcome expected;
    };
    // The icon rows sit at the edges of the arithmetic. 257 x 256 is 65792, one column more than
    // 256 x 256; 70000 x 70000 is 4900000000, which does not fit in 32 bits and would wrap to a
    // smaller number there; the largest int squared still fits in 64 bits.
    const Case cases[] = {
        {"no file, whatever the fields", "", "PNG", "abc", "", kNoFile},
        {"no file, whatever the label", "", "GIF", "10", "10", kNoFile},
        {"empty width", picture, "PNG", "", "10", kSizeBelowOne},
        {"zero height", picture, "PNG", "10", "0", kSizeBelowOne},
        {"negative width", picture, "PNG", "-3", "10", kSizeBelowOne},
        {"width without a leading digit", picture, "PNG", "x12", "10", kSizeBelowOne},
        {"beyond the int range downwards", picture, "PNG", "-99999999999999999999", "1", kSizeBelowOne},
        {"size checked before the label", picture, "GIF", "0", "0", kSizeBelowOne},
        {"icon area 257 x 256", picture, "ICO", "257", "256", kIconTooLarge},
        {"icon area 70000 x 70000 without overflow", picture, "ICO", "70000", "70000", kIconTooLarge},
        {"icon area checked before the label maps", picture, "ICO", "2147483647", "2147483647", kIconTooLarge},
        {"icon area whatever the label's case", picture, "ico", "257", "256", kIconTooLarge},
        {"icon area with the label in mixed case", picture, "Ico", "300", "300", kIconTooLarge},
        {"label with no format", picture, "GIF", "10", "10", kUnsupportedTarget},
        {"no label selected", picture, "", "10", "10", kUnsupportedTarget},
    };
    // These refusals come before the output folder is even asked for. As the count adds up over
    // the rows, one call in an early row makes the later rows fail too; the first failing row is
    // the one to look at.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Convert(c.source, c.label, c.width, c.height), c.expected) << c.why;
        EXPECT_EQ(m_ruleCalls, 0) << c.why;
        EXPECT_FALSE(OutputFolderExists()) << c.why;
    }
}

// Leading spaces and a plus sign are skipped, then digits are read until something else appears:
// "12e3" is 12 and not 12000, "1.9" is 1, "  +40" is 40. The height fields "1,5" and "7 px" need
// only give at least 1.
TEST_F(ImageConversionTest, FieldsAreReadUpToTheFirstCharacterThatIsNotADigit)
{
    const wxString source = Make(Solid(100, 50, 24, kRed).get(), FIF_PNG, "wide.png");
    struct Case
    {
        const char* width;
        const char* height;
        unsigned expectedWidth;
    };
    const Case cases[] = {{"12e3", "1", 12}, {"1.9", "1,5", 1}, {"  +40", "7 px", 40}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(Convert(source, "PNG", c.width, c.height), kConverted) << c.width;
        const FreeImageBitmap result = Load(Output("wide.png"));
        ASSERT_TRUE(result) << c.width;
        EXPECT_EQ(FreeImage_GetWidth(result.get()), c.expectedWidth) << c.width;
    }
}

// Crosses source kinds with targets at a reduced size, so that transparency also has to survive
// the resampling. Targets that store alpha must return 32 bits with a clear corner; the others
// must show that corner blended over white.
TEST_F(ImageConversionTest, EachSourceKindMeetsEachTargetAsTheTargetStoresTransparency)
{
    struct Case
    {
        Kind kind;
        const char* label;
        unsigned bpp;        // of the result as FreeImage loads it
        bool alpha;          // the result keeps transparency
        RGBQUAD topLeft;     // formerly transparent corner
        RGBQUAD bottomRight; // opaque corner
    };
    // Serves the rows that keep alpha. Their corner is checked for zero alpha alone, so the green
    // given here is never compared.
    const RGBQUAD clearAfterScaling = Rgba(0, 0xFF, 0, 0);
    const Case cases[] = {
        {Kind::Jpeg24, "PNG", 24, false, kRed, kRed},
        {Kind::Jpeg24, "JPG", 24, false, kRed, kRed},
        {Kind::Jpeg24, "BMP", 24, false, kRed, kRed},
        {Kind::Jpeg24, "WEBP", 24, false, kRed, kRed},
        {Kind::Png32Alpha, "PNG", 32, true, clearAfterScaling, kRed},
        {Kind::Png32Alpha, "TGA", 32, true, clearAfterScaling, kRed},
        {Kind::Png32Alpha, "TIFF", 32, true, clearAfterScaling, kRed},
        {Kind::Png32Alpha, "ICO", 32, true, clearAfterScaling, kRed},
        {Kind::Png32Alpha, "WEBP", 32, true, clearAfterScaling, kRed},
        {Kind::Png32Alpha, "JPG", 24, false, kWhite, kRed},
        {Kind::Png32Alpha, "BMP", 24, false, kWhite, kRed},
        {Kind::Png32Alpha, "XPM", 8, false, kWhite, kRed},
        {Kind::Png32Alpha, "tga", 32, true, clearAfterScaling, kRed}, // labels in any case
        {Kind::Png32Alpha, "Bmp", 24, false, kWhite, kRed},
        {Kind::PaletteWithTransparentColour, "PNG", 32, true, clearAfterScaling, kRed},
        {Kind::PaletteWithTransparentColour, "BMP", 24, false, kWhite, kRed},
        {Kind::PaletteWithTransparentColour, "JPEG", 24, false, kWhite, kRed},
        {Kind::GifWithTransparentColour, "PNG", 32, true, clearAfterScaling, kRed},
        {Kind::GifWithTransparentColour, "JPG", 24, false, kWhite, kRed},
        {Kind::Grey8, "PNG", 24, false, Rgba(0, 0, 0), kWhite},
        {Kind::Grey8, "JPG", 24, false, Rgba(0, 0, 0), kWhite},
    };
    for (const Case& c : cases)
    {
        const std::string row = std::to_string(int(c.kind)) + " to " + c.label;
        // The source is made anew for each row, because rows of different kinds share the one
        // path.
        const wxString source = MakeSource(c.kind, m_folder);
        ASSERT_EQ(Convert(source, c.label, "32"), kConverted) << row;

        // The label is lowered to find the file, so the row "Bmp" also checks that the output is
        // called source.bmp.
        const FreeImageBitmap result = Load(Output(wxString("source.") + wxString(c.label).Lower()));
        ASSERT_TRUE(result) << row;
        EXPECT_EQ(FreeImage_GetWidth(result.get()), 32u) << row;
        EXPECT_EQ(FreeImage_GetHeight(result.get()), 32u) << row;
        EXPECT_EQ(FreeImage_GetBPP(result.get()), c.bpp) << row;
        EXPECT_EQ(FreeImage_IsTransparent(result.get()) != FALSE, c.alpha) << row;

        // Lossy encoders and the resampling of a ramp move colours a little;
        // a transparent pixel's colour does not matter, only its alpha.
        const int tolerance =
            (c.kind == Kind::Grey8 || wxString(c.label).StartsWith("J") || wxString(c.label) == "WEBP") ? 24 : 2;
        // The transparent quarter ends at column 20 of 40, which is column 16 of 32. Both corners
        // sampled are far enough from that edge for the Lanczos filter not to mix the two areas.
        const RGBQUAD topLeft = PixelAt(result.get(), 0, 0);
        if (c.alpha)
            EXPECT_EQ(topLeft.rgbReserved, 0) << row << " " << Describe(topLeft);
        else
            EXPECT_TRUE(Near(topLeft, c.topLeft, tolerance)) << row << " " << Describe(topLeft);
        const RGBQUAD bottomRight = PixelAt(result.get(), 31, 31);
        EXPECT_TRUE(Near(bottomRight, c.bottomRight, tolerance)) << row << " " << Describe(bottomRight);
    }
}

// The height is the target width times the source's height over its width, with the fraction
// dropped: 1000 x 800 at 500 gives 400. Dropping instead of rounding is what the 11 x 15 row pins
// down, and 1000 x 1 at 10 would give 0.01 rows without the lower bound of one.
TEST_F(ImageConversionTest, TheHeightFollowsTheWidthAtTheImagesAspectRatio)
{
    struct Case
    {
        unsigned width, height;
        const char* targetWidth;
        const char* heightField;
        unsigned expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {1000, 800, "500", "1", 500, 400}, // the height field only passes the check
        {11, 15, "11", "15", 11, 14},      // 15 / 11 * 11 is just below 15 in doubles
        {1000, 1, "10", "1", 10, 1},       // never below one row
        {10, 2000, "1", "1", 1, 200},
    };
    for (const Case& c : cases)
    {
        const wxString source = Make(Solid(c.width, c.height, 24, kRed).get(), FIF_PNG, "size.png");
        ASSERT_EQ(Convert(source, "BMP", c.targetWidth, c.heightField), kConverted) << c.width;
        const FreeImageBitmap result = Load(Output("size.bmp"));
        ASSERT_TRUE(result);
        EXPECT_EQ(FreeImage_GetWidth(result.get()), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(FreeImage_GetHeight(result.get()), c.expectedHeight) << c.width << "x" << c.height;
    }
}

TEST_F(ImageConversionTest, AnUnchangedSizeKeepsEveryPixelAsItWas)
{
    // Sharp single-pixel detail would be softened by any resampling.
    FreeImageBitmap image = Solid(64, 48, 24, kWhite);
    // One black column in every two: each pixel differs from its neighbours left and right, so
    // even a slight filter or a shift by one column changes the values.
    for (unsigned x = 0; x < 64; x += 2)
        Paint(image.get(), x, 0, 1, 48, Rgba(0, 0, 0));
    const wxString source = Make(image.get(), FIF_PNG, "stripes.png");

    // 48 / 64 is 0.75, exact in binary, so the computed height is again 48 and there is nothing to
    // scale. PNG and BMP are both lossless, which is why the comparison allows no difference at
    // all.
    ASSERT_EQ(Convert(source, "BMP", "64"), kConverted);
    const FreeImageBitmap result = Load(Output("stripes.bmp"));
    ASSERT_TRUE(result);
    ASSERT_EQ(FreeImage_GetWidth(result.get()), 64u);
    ASSERT_EQ(FreeImage_GetHeight(result.get()), 48u);
    for (unsigned x = 0; x < 64; ++x)
        EXPECT_TRUE(Near(PixelAt(result.get(), x, 10), PixelAt(image.get(), x, 10), 0)) << x;
}

TEST_F(ImageConversionTest, ScalingGivesExactlyTheLanczosResampleOfTheSource)
{
    // Shrinking is done in two passes to hold less memory; the pixels must be
    // those of one FreeImage_Rescale call, growing and shrinking alike.
    FreeImageBitmap noise(FreeImage_Allocate(90, 60, 32));
    for (unsigned y = 0; y < 60; ++y)
        for (unsigned x = 0; x < 90; ++x)
        {
            // The casts to BYTE wrap on purpose: at x = 30 the alpha is 310, stored as 54. The
            // jumps give all four channels steep steps, where another filter or another order of
            // arithmetic would show.
            RGBQUAD colour = Rgba(BYTE(x * 37 + y * 11), BYTE(x * y), BYTE(y * 53), BYTE(x * 7 + 100));
            FreeImage_SetPixelColor(noise.get(), x, y, &colour);
        }
    const wxString source = Make(noise.get(), FIF_PNG, "noise.png");
    struct Case
    {
        int width, height;
    };
    // The heights are those the conversion derives from 90 x 60: 31 gives 20.67 and so 20, 89
    // gives 59.33 and so 59, 200 gives 133.33 and so 133. If the rounding rule changes, these must
    // change with it.
    const Case cases[] = {{31, 20}, {89, 59}, {200, 133}};
    for (const Case& c : cases)
    {
        const wxString width = wxString::Format("%d", c.width);
        ASSERT_EQ(Convert(source, "TIFF", width), kConverted) << c.width;
        // The reference is scaled from the saved file, not from the bitmap in memory, so both
        // sides start from the same decoded pixels. TIFF then stores the result without loss,
        // which allows comparing bytes.
        const FreeImageBitmap original = Load(source);
        const FreeImageBitmap expected(FreeImage_Rescale(original.get(), c.width, c.height, FILTER_LANCZOS3));
        const FreeImageBitmap result = Load(Output("noise.tiff"));
        ASSERT_TRUE(result && expected);
        ASSERT_EQ(FreeImage_GetWidth(result.get()), unsigned(c.width));
        ASSERT_EQ(FreeImage_GetHeight(result.get()), unsigned(c.height));
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(std::memcmp(FreeImage_GetScanLine(result.get(), y), FreeImage_GetScanLine(expected.get(), y),
                                  c.width * 4),
                      0)
                << c.width << " row " << y;
    }
}

// Every entry of an icon file, largest first, as FreeImage reads them.
std::vector<FreeImageBitmap> IconEntries(const wxString& path)
{
    // FreeImage_OpenMemory reads from this buffer without copying it, so the string must stay
    // alive and unchanged until the memory handle is closed.
    std::string bytes = FileBytes(path);
    std::vector<FreeImageBitmap> entries;
    FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
    FIMULTIBITMAP* icon = FreeImage_LoadMultiBitmapFromMemory(FIF_ICO, memory, 0);
    // A file that does not open as an icon leaves the pointer null, and the caller gets an empty
    // list, which fails its check on the number of entries.
    for (int page = 0; icon && page < FreeImage_GetPageCount(icon); ++page)
    {
        FIBITMAP* locked = FreeImage_LockPage(icon, page);
        // The locked page belongs to the multipage bitmap and is gone once unlocked, so the list
        // takes a clone. FALSE tells FreeImage that the page was not changed.
        entries.emplace_back(FreeImage_Clone(locked));
        FreeImage_UnlockPage(icon, locked, FALSE);
    }
    // The multipage bitmap still reads from the memory stream, so it is closed first and the
    // stream after it.
    if (icon)
        FreeImage_CloseMultiBitmap(icon);
    FreeImage_CloseMemory(memory);
    return entries;
}

// The largest entry is a square with the longer side of the scaled picture; below it come the
// standard sides that are smaller. 200 x 300 at width 64 scales to 64 x 96, so the entries are 96,
// 64, 48, 32, 24 and 16, and the picture is centred in each.
TEST_F(ImageConversionTest, AnyPictureMakesAnIconOfItsSizeAndEverySmallerStandardOne)
{
    const RGBQUAD kBlue = Rgba(0, 0, 0xFF);
    struct Case
    {
        unsigned width, height;
        const char* field;
        std::vector<unsigned> sides;
        unsigned shownWidth, shownHeight; // of the picture in the largest entry
    };
    const Case cases[] = {
        {256, 256, "256", {256, 128, 64, 48, 32, 24, 16}, 256, 256},
        {300, 200, "150", {150, 128, 64, 48, 32, 24, 16}, 150, 100},
        {200, 300, "64", {96, 64, 48, 32, 24, 16}, 64, 96},
        {1024, 512, "256", {256, 128, 64, 48, 32, 24, 16}, 256, 128},
        {30, 20, "30", {30, 24, 16}, 30, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Red, with a blue top-left corner of a tenth of each side.
        FreeImageBitmap picture = Solid(c.width, c.height, 24, kRed);
        // The blue corner shows which way up the picture is: a flipped or mirrored entry would
        // have it elsewhere.
        Paint(picture.get(), 0, 0, c.width / 10, c.height / 10, kBlue);
        const wxString source = Make(picture.get(), FIF_PNG, "icona.png");
        ASSERT_EQ(Convert(source, "ICO", c.field), kConverted);

        const std::vector<FreeImageBitmap> entries = IconEntries(Output("icona.ico"));
        // Stops the test on a wrong count, since the loop below indexes the expected sides by
        // entry.
        ASSERT_EQ(entries.size(), c.sides.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            FIBITMAP* entry = entries[i].get();
            const unsigned side = c.sides[i];
            SCOPED_TRACE("entry " + std::to_string(side));
            ASSERT_EQ(FreeImage_GetWidth(entry), side);
            ASSERT_EQ(FreeImage_GetHeight(entry), side);
            ASSERT_EQ(FreeImage_GetBPP(entry), 32u);
            EXPECT_TRUE(Near(PixelAt(entry, side / 2, side / 2), kRed, 0));
            // The margins of a picture that is not square are transparent.
            const unsigned largest = c.sides[0];
            // Scales the shown size to this entry, rounding to the nearest pixel, and halves what
            // is left over. For 300 x 200 at 150, the entry of side 64 shows (100 * 64 + 75) / 150
            // = 43 rows, so the top margin is (64 - 43) / 2 = 10 and the left one 0.
            const unsigned left = (side - (c.shownWidth * side + largest / 2) / largest) / 2;
            const unsigned top = (side - (c.shownHeight * side + largest / 2) / largest) / 2;
            // Without a margin there is no pixel to check, and left - 1 on an unsigned zero would
            // wrap to a huge column.
            if (left > 0)
            {
                EXPECT_EQ(PixelAt(entry, left - 1, side / 2).rgbReserved, 0);
            }
            if (top > 0)
            {
                EXPECT_EQ(PixelAt(entry, side / 2, top - 1).rgbReserved, 0);
            }
            // Exact corner colours are asked of the largest entry only. In smaller ones the blue
            // area may shrink to a pixel or two and blend with the red: the 3 x 2 corner of the 30
            // x 20 picture is 1.6 pixels wide at side 16.
            if (i == 0)
            {
                EXPECT_TRUE(Near(PixelAt(entry, left, top), kBlue, 0)) << Describe(PixelAt(entry, left, top));
                // The mirrored position is the picture's last pixel: with side 150 and a top
                // margin of 25, row 149 - 25 = 124 ends the 100 rows that start at 25.
                EXPECT_TRUE(Near(PixelAt(entry, side - 1 - left, side - 1 - top), kRed, 0));
            }
        }
    }
}

TEST_F(ImageConversionTest, AnIconSideAbove256IsRefusedWithTheIconLimit)
{
    const wxString source = Make(Solid(1000, 1000, 24, kRed).get(), FIF_PNG, "icon.png");
    wxFileName::Mkdir(OutputFolderPath(), 0777, wxPATH_MKDIR_FULL);
    // An icon from before is put in place to show that this later refusal, which needs the
    // source's real proportions, still comes before the existing output is touched.
    WriteBytes(Output("icon.ico"), "earlier result");
    // The area of 1000 x 10 passes the limit, but the result would be 1000 a side.
    EXPECT_EQ(Convert(source, "ICO", "1000", "10"), kIconTooLarge);
    EXPECT_EQ(FileBytes(Output("icon.ico")), "earlier result");
}

TEST_F(ImageConversionTest, TheSignatureDecidesTheSourceFormatBeforeTheExtension)
{
    // PNG content under a .jpg name: choosing the decoder by extension would fail to read it.
    const wxString disguised = Make(Solid(30, 20, 24, kRed).get(), FIF_PNG, "disguised.jpg");
    EXPECT_EQ(Convert(disguised, "BMP", "30"), kConverted);
    const FreeImageBitmap result = Load(Output("disguised.bmp"));
    ASSERT_TRUE(result);
    EXPECT_TRUE(Near(PixelAt(result.get(), 15, 10), kRed, 0));
}

TEST_F(ImageConversionTest, UnreadableSourcesEndWithTheirMessageAfterTheFolderIsMade)
{
    std::string png = FileBytes(Make(Solid(64, 64, 24, kRed).get(), FIF_PNG, "whole.png"));
    // The first half keeps the PNG signature and header, so the file is recognised and fails only
    // while its pixels are decoded. The text files fail earlier, one with a picture's extension
    // and one without.
    WriteBytes(Source("truncated.png"), png.substr(0, png.size() / 2));
    WriteBytes(Source("notes.txt"), "not a picture at all");
    WriteBytes(Source("text.png"), "not a picture at all");
    const char* names[] = {"truncated.png", "notes.txt", "text.png", "missing.png", "no-such-file"};
    for (const char* name : names)
    {
        EXPECT_EQ(Convert(Source(name), "JPG", "10"), kUnreadableSource) << name;
        EXPECT_TRUE(wxFileName::DirExists(OutputFolderPath())) << name;
    }
    // One call for each of the five names: the output folder is settled before the source is read,
    // unlike the refusals that leave the disk alone.
    EXPECT_EQ(m_ruleCalls, 5);
}

TEST_F(ImageConversionTest, AnOversizedSourceIsRefusedFromItsHeader)
{
    // A 16 x 16 BMP whose header claims 20000 x 20000 pixels: FreeImage would
    // allocate 1.2 GB for it; the size is read before any pixel is.
    std::string bmp = FileBytes(Make(Solid(16, 16, 24, kRed).get(), FIF_BMP, "huge.bmp"));
    const std::int32_t side = 20000;
    // In a BMP the width is stored at byte 18 and the height at byte 22, as 32-bit little-endian
    // integers. Copying the int directly relies on the machine having the same byte order.
    std::memcpy(&bmp[18], &side, 4);
    std::memcpy(&bmp[22], &side, 4);
    WriteBytes(Source("huge.bmp"), bmp);

    EXPECT_EQ(Convert(Source("huge.bmp"), "PNG", "100"), kUnreadableSource);
    EXPECT_FALSE(wxFileName::Exists(Output("huge.png")));
}

TEST_F(ImageConversionTest, AnOversizedTargetIsRefusedBeforeScaling)
{
    const wxString source = Make(Solid(1000, 1000, 24, kRed).get(), FIF_PNG, "square.png");
    // The widths fail in different ways if handled carelessly: 70000 makes a square of 4.9 billion
    // pixels, the second exceeds 64 bits, and 4294967297 is 2^32 + 1, which cut to 32 bits would
    // pass as a width of 1.
    const char* widths[] = {"70000", "99999999999999999999", "4294967297"};
    for (const char* width : widths)
    {
        EXPECT_EQ(Convert(source, "PNG", width), kCannotResize) << width;
        EXPECT_FALSE(wxFileName::Exists(Output("square.png"))) << width;
    }
}

// Writing over the source would destroy the user's only copy, so the conversion must notice when
// both paths lead to one file, however the source is spelled. Comparing the path text would miss
// the rows with "..", and those with links.
TEST_F(ImageConversionTest, TheSourceIsNeverTheOutput)
{
    wxFileName::Mkdir(OutputFolderPath(), 0777, wxPATH_MKDIR_FULL);
    const wxString inside = Output("own.png");
    ASSERT_TRUE(SaveAs(Solid(20, 20, 24, kRed).get(), FIF_PNG, inside));
    const std::string before = FileBytes(inside);
    struct Case
    {
        const char* why;
        wxString source;
        const char* label;
    };
    std::vector<Case> cases = {
        {"the file itself", inside, "PNG"},
        {"its own extension in other letters", inside, "png"},
        {"another spelling of its folder", OutputFolderPath() + "/../Immagini/own.png", "PNG"},
    };
    // The link rows are added only where the system makes links; elsewhere the test still runs the
    // first three. Both links sit outside the output folder but lead to own.png inside it, which
    // is also the name the output would get.
    if (MakeLink(inside, Source("own.png")) && MakeLink(OutputFolderPath(), Source("linked")))
    {
        cases.push_back({"a link elsewhere with the same name", Source("own.png"), "PNG"});
        cases.push_back({"a linked folder", Source("linked/own.png"), "PNG"});
    }
    for (const Case& c : cases)
    {
        EXPECT_EQ(Convert(c.source, c.label, "10"), kSourceIsTarget) << c.why;
        // The returned outcome alone would not show a file that had been truncated before the
        // refusal, so the bytes are compared as well.
        EXPECT_EQ(FileBytes(inside), before) << c.why;
    }

    // Another format next to it is an ordinary conversion.
    EXPECT_EQ(Convert(inside, "BMP", "10"), kConverted);
    EXPECT_EQ(FileBytes(inside), before);
}

// Deep pixels survive only where a row says so: 16-bit grey in PNG, float in TIFF. The other rows
// must come down to 8 bits a channel, with alpha kept or blended over white as the target
// requires.
TEST_F(ImageConversionTest, SixteenBitAndFloatSourcesConvertToEveryKindOfTarget)
{
    // Every source is a ramp from black at the left to white at the right;
    // the ones with alpha are half transparent throughout.
    auto grey16 = [] { return Ramp<WORD>(FIT_UINT16, 64, 16, 1, 65535, 0); };
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // held by each row.
    auto greyFloat = [] { return Ramp<float>(FIT_FLOAT, 64, 16, 1, 1.0f, 0.0f); };
    auto rgb16 = [] { return Ramp<WORD>(FIT_RGB16, 64, 16, 3, 65535, 0); };
    auto rgba16 = [] { return Ramp<WORD>(FIT_RGBA16, 64, 16, 4, 65535, 32768); };
    auto rgbFloat = [] { return Ramp<float>(FIT_RGBF, 64, 16, 3, 1.0f, 0.0f); };
    auto rgbaFloat = [] { return Ramp<float>(FIT_RGBAF, 64, 16, 4, 1.0f, 0.5f); };
    // The middle grey is the ramp at column 16 of 32, which falls between source columns 32 and 33
    // of 64: 32.5 / 63 * 255 is about 132, or 0x84.
    const RGBQUAD black = Rgba(0, 0, 0), grey = Rgba(0x84, 0x84, 0x84);
    const RGBQUAD clearBlack = Rgba(0, 0, 0, 0x80), clearGrey = Rgba(0x84, 0x84, 0x84, 0x80),
                  clearWhite = Rgba(0xFF, 0xFF, 0xFF, 0x80);
    // The same three points at half opacity over white: black gives about 128, grey (132 + 255) /
    // 2, about 194 or 0xC2, and white stays white.
    const RGBQUAD overWhite[] = {Rgba(0x80, 0x80, 0x80), Rgba(0xC2, 0xC2, 0xC2), kWhite};
    struct Case
    {
        const char* why;
        FreeImageBitmap (*make)();
        FREE_IMAGE_FORMAT sourceFormat;
        const char* label;
        FREE_IMAGE_TYPE type; // of the result
        unsigned bpp;
        RGBQUAD left, middle, right; // checked for 8-bit results only
    };
    const Case cases[] = {
        {"16-bit grey to JPEG", grey16, FIF_PNG, "JPG", FIT_BITMAP, 24, black, grey, kWhite},
        {"16-bit grey stays 16-bit in PNG", grey16, FIF_PNG, "PNG", FIT_UINT16, 16, {}, {}, {}},
        {"float grey to JPEG", greyFloat, FIF_TIFF, "JPG", FIT_BITMAP, 24, black, grey, kWhite},
        {"float grey to PNG", greyFloat, FIF_TIFF, "PNG", FIT_BITMAP, 24, black, grey, kWhite},
        {"float grey to BMP", greyFloat, FIF_TIFF, "BMP", FIT_BITMAP, 24, black, grey, kWhite},
        {"float grey stays float in TIFF", greyFloat, FIF_TIFF, "TIFF", FIT_FLOAT, 32, {}, {}, {}},
        {"16-bit RGB to JPEG", rgb16, FIF_PNG, "JPG", FIT_BITMAP, 24, black, grey, kWhite},
        {"16-bit RGBA to PNG", rgba16, FIF_PNG, "PNG", FIT_BITMAP, 32, clearBlack, clearGrey, clearWhite},
        {"16-bit RGBA to JPEG", rgba16, FIF_PNG, "JPG", FIT_BITMAP, 24, overWhite[0], overWhite[1], overWhite[2]},
        {"float RGB to PNG", rgbFloat, FIF_TIFF, "PNG", FIT_BITMAP, 24, black, grey, kWhite},
        {"float RGBA to WEBP", rgbaFloat, FIF_TIFF, "WEBP", FIT_BITMAP, 32, clearBlack, clearGrey, clearWhite},
        {"float RGBA to BMP", rgbaFloat, FIF_TIFF, "BMP", FIT_BITMAP, 24, overWhite[0], overWhite[1], overWhite[2]},
        {"float RGBA stays float in TIFF", rgbaFloat, FIF_TIFF, "TIF", FIT_RGBAF, 128, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        const wxString source = Make(c.make().get(), c.sourceFormat, "deep.src");
        ASSERT_EQ(Convert(source, c.label, "32"), kConverted) << c.why;
        const FreeImageBitmap result = Load(Output(wxString("deep.") + wxString(c.label).Lower()));
        ASSERT_TRUE(result) << c.why;
        EXPECT_EQ(FreeImage_GetImageType(result.get()), c.type) << c.why;
        EXPECT_EQ(FreeImage_GetBPP(result.get()), c.bpp) << c.why;
        EXPECT_EQ(FreeImage_GetWidth(result.get()), 32u) << c.why;
        EXPECT_EQ(FreeImage_GetHeight(result.get()), 8u) << c.why;
        // PixelAt's 8-bit colours do not apply to 16-bit and float results, so for those the
        // checks end with type, depth and size.
        if (c.type != FIT_BITMAP)
            continue;
        // Scrambled bytes, a stretched range or a lost alpha would not match.
        const RGBQUAD left = PixelAt(result.get(), 0, 4);
        const RGBQUAD middle = PixelAt(result.get(), 16, 4);
        const RGBQUAD right = PixelAt(result.get(), 31, 4);
        EXPECT_TRUE(Near(left, c.left, 24)) << c.why << " " << Describe(left);
        EXPECT_TRUE(Near(middle, c.middle, 24)) << c.why << " " << Describe(middle);
        EXPECT_TRUE(Near(right, c.right, 24)) << c.why << " " << Describe(right);
    }
}

// Many 32-bit BMPs leave the fourth byte at zero as padding. Read as alpha it would make the whole
// picture invisible, so a file where it is zero throughout counts as opaque and gives 24-bit
// results.
TEST_F(ImageConversionTest, A32BitBmpWithZeroPaddingIsOpaque)
{
    const RGBQUAD blueWithZeroPadding = Rgba(0x20, 0x40, 0xC0, 0);
    const wxString padded = Make(Solid(20, 20, 32, blueWithZeroPadding).get(), FIF_BMP, "padded.bmp");
    FreeImageBitmap withAlpha = Solid(20, 20, 32, blueWithZeroPadding);
    // The right half gets full alpha, so the fourth byte is no longer the same everywhere and the
    // zeros on the left now mean transparent.
    Paint(withAlpha.get(), 10, 0, 10, 20, Rgba(0x20, 0x40, 0xC0, 0xFF));
    const wxString alpha = Make(withAlpha.get(), FIF_BMP, "alpha.bmp");

    struct Case
    {
        wxString source;
        const char* label;
        unsigned bpp;
        RGBQUAD left;
    };
    const RGBQUAD blue = Rgba(0x20, 0x40, 0xC0);
    const Case cases[] = {
        {padded, "JPG", 24, blue},
        {padded, "PNG", 24, blue},
        {padded, "TGA", 24, blue},
        // A BMP whose fourth byte varies does carry alpha.
        {alpha, "PNG", 32, Rgba(0x20, 0x40, 0xC0, 0)},
        {alpha, "BMP", 24, kWhite},
    };
    for (const Case& c : cases)
    {
        const wxString name = wxFileName(c.source).GetName() + "." + wxString(c.label).Lower();
        ASSERT_EQ(Convert(c.source, c.label, "20"), kConverted) << name;
        const FreeImageBitmap result = Load(Output(name));
        ASSERT_TRUE(result) << name;
        EXPECT_EQ(FreeImage_GetBPP(result.get()), c.bpp) << name;
        // Columns 2 and 17 lie on either side of the border at column 10. The width of 20 is the
        // source's own, so no scaling blurs that border.
        const RGBQUAD left = PixelAt(result.get(), 2, 10);
        EXPECT_TRUE(Near(left, c.left, 6)) << name << " " << Describe(left);
        const RGBQUAD right = PixelAt(result.get(), 17, 10);
        EXPECT_TRUE(Near(right, blue, 6)) << name << " " << Describe(right);
    }
}

TEST_F(ImageConversionTest, AccentedNamesAndSpacesReachTheFiles)
{
    ASSERT_TRUE(wxFileName::Mkdir(m_folder / U8("Foto è più"), 0777, wxPATH_MKDIR_FULL));
    const wxString source = Make(Solid(40, 30, 24, kRed).get(), FIF_PNG, U8("Foto è più/vacanze d'estate à.png"));

    EXPECT_EQ(Convert(source, "JPG", "20"), kConverted);
    // The result takes the file's name but not its folder's, with accents, spaces and apostrophe
    // intact.
    const FreeImageBitmap result = Load(Output(U8("vacanze d'estate à.jpg")));
    ASSERT_TRUE(result);
    EXPECT_EQ(FreeImage_GetWidth(result.get()), 20u);
    EXPECT_EQ(FreeImage_GetHeight(result.get()), 15u);
}

TEST_F(ImageConversionTest, AFolderThatCannotBeMadeIsSaidForWhatItIs)
{
    const wxString source = Make(Solid(20, 20, 24, kRed).get(), FIF_PNG, "blocked.png");
    // A plain file already holds the name of the outer folder, so the folder cannot be made. The
    // source is a good picture, so the outcome has to blame the folder and not the image.
    WriteBytes(m_folder / "Conversioni", "a file where the folder should be");
    EXPECT_EQ(Convert(source, "JPG", "10"), expected::kFolderNotCreated);
}
