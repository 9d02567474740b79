/*
 * Converts JPEG, TIFF and PNG pictures tagged with EXIF-style orientations and checks that the
 * results stand upright. Most tests draw a picture with a red corner, write it with a tag into the
 * fixture's temporary folder, pass it through Convert and examine the bitmap loaded back from the
 * output folder. Size, the corner where the red block lands and the orientation still declared
 * show whether the turn was made once. Where exact pixels matter, the result is compared with that
 * of an untagged twin or with FreeImage's own turned and reduced decode.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <wx/filename.h>

#include "PhotoFixtures.h"
#include "TempFolder.h"
#include "common/OutputPaths.h"
#include "ImageFiles.h"
#include "InProcessConversion.h"
#include "image/codec/ImageSize.h"
#include "image/codec/SourceStream.h"

using namespace fixtures;

namespace
{
// Photos whose EXIF or TIFF tag says how to turn them come out upright, as
// every viewer shows them, and say so in the EXIF they carry on.
class PhotoOrientationTest : public ::testing::Test
{
protected:
    FreeImageBitmap Convert(const wxString& source, const wxString& label, int width)
    {
        // The last field stays "1" whatever the width, yet the tests expect 40, 64 or 32 rows: the
        // height comes from the width and the picture's shape.
        const Outcome outcome =
            ConvertImage({source, label, wxString::Format("%d", width), "1"},
                         [this](OutputKind kind) { return OutputFolderIn(m_folder.Path() + "/", kind); });
        // An ASSERT cannot be used in a function that returns a value, so a failed conversion is
        // recorded here and the callers stop on an empty bitmap.
        EXPECT_EQ(outcome.icon, wxICON_INFORMATION) << outcome.text;
        return Load(Output(source, label));
    }

    wxString Output(const wxString& source, const wxString& label) const
    {
        // Only the base name and the label count: jpeg6.jpg to PNG gives jpeg6.png. Sources
        // converted in one test need different base names, or their results would share a path.
        return m_folder / "Conversioni/Immagini/" + wxFileName(source).GetName() + "." + label.Lower();
    }

    TempFolder m_folder;
};

// The picture is stored 64 x 40 with its red block in the stored top-left
// corner; a viewer turns it and shows the block at this corner.
struct Turn
{
    int orientation;
    const char* shownAt;
    unsigned width, height; // as shown
};
// Orientations 5 to 8 swap the sides, so 64 x 40 is shown as 40 x 64. With 6 the stored picture is
// turned a quarter clockwise, which takes its top-left block to the top right.
const Turn kTurns[] = {
    {1, "top-left", 64, 40}, {2, "top-right", 64, 40}, {3, "bottom-right", 64, 40}, {4, "bottom-left", 64, 40},
    {5, "top-left", 40, 64}, {6, "top-right", 40, 64}, {7, "bottom-right", 40, 64}, {8, "bottom-left", 40, 64},
};

// The orientation a result's EXIF declares; 0 when it declares none.
int ExifOrientationOf(FIBITMAP* bitmap)
{
    FITAG* tag = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, "Orientation", &tag) || !tag)
        return 0;
    return *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
}

// Gives 0 when the tag is missing, so a result that lost its EXIF fails the comparison with 3.
int ExifResolutionUnitOf(FIBITMAP* bitmap)
{
    FITAG* tag = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, "ResolutionUnit", &tag) || !tag)
        return 0;
    return *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
}

bool SamePixels(FIBITMAP* a, FIBITMAP* b)
{
    const unsigned width = FreeImage_GetWidth(a), height = FreeImage_GetHeight(a);
    // The length of a row without the padding that aligns it to four bytes; the padding is no part
    // of the picture and must not decide the comparison.
    const unsigned bytes = FreeImage_GetLine(a);
    // Sizes are compared first because the loop below uses a's height and row length for both
    // bitmaps.
    if (FreeImage_GetWidth(b) != width || FreeImage_GetHeight(b) != height || FreeImage_GetLine(b) != bytes)
        return false;
    for (unsigned y = 0; y < height; ++y)
        if (std::memcmp(FreeImage_GetScanLine(a, y), FreeImage_GetScanLine(b, y), bytes) != 0)
            return false;
    return true;
}
} // namespace

TEST_F(PhotoOrientationTest, EveryOrientationComesOutUprightAtTheUprightWidth)
{
    const FreeImageBitmap stored = RedCorner(64, 40);
    for (const Turn& t : kTurns)
    {
        const wxString jpeg = m_folder / wxString::Format("jpeg%d.jpg", t.orientation);
        WriteOrientedJpeg(stored.get(), t.orientation, jpeg);
        const wxString tiff = m_folder / wxString::Format("tiff%d.tif", t.orientation);
        WriteOrientedTiff(stored.get(), t.orientation, tiff);
        const wxString png = m_folder / wxString::Format("png%d.png", t.orientation);
        WriteOrientedPng(stored.get(), t.orientation, png);

        for (const wxString& source : {jpeg, tiff, png})
            for (const char* label : {"PNG", "JPG"})
            {
                SCOPED_TRACE(wxFileName(source).GetFullName().utf8_string() + " to " + label);
                const SourceFile file = SourceFile::Open(source);
                // The size read from the header must already be the upright one: 40 for jpeg6.jpg,
                // though 64 is stored. An unreadable header gives a default size here instead of
                // access to an empty optional.
                EXPECT_EQ(ReadImageSize(SourceStream(file).Type(), file).value_or(PixelSize{}).width, t.width);
                // The typed width is the width as shown.
                const FreeImageBitmap result = Convert(source, label, int(t.width));
                ASSERT_TRUE(result);
                EXPECT_EQ(FreeImage_GetWidth(result.get()), t.width);
                EXPECT_EQ(FreeImage_GetHeight(result.get()), t.height);
                EXPECT_EQ(RedCornerOf(result.get()), t.shownAt);
                // No viewer may turn the result again.
                const int declared = ExifOrientationOf(result.get());
                EXPECT_TRUE(declared == 0 || declared == 1) << declared;
            }
    }
}

TEST_F(PhotoOrientationTest, AJpegKeepsItsOtherExifFieldsAndSaysItIsUpright)
{
    const FreeImageBitmap stored = RedCorner(64, 40);
    for (const int orientation : {1, 6})
    {
        const wxString source = m_folder / wxString::Format("camera%d.jpg", orientation);
        WriteOrientedJpeg(stored.get(), orientation, source);
        for (const char* label : {"JPG", "WEBP"})
        {
            SCOPED_TRACE(std::to_string(orientation) + " to " + label);
            const FreeImageBitmap result = Convert(source, label, 20);
            ASSERT_TRUE(result);
            EXPECT_EQ(ExifOrientationOf(result.get()), 1);
            // A field unrelated to the turn: it shows that the EXIF was carried over and not
            // replaced by a bare orientation.
            EXPECT_EQ(ExifResolutionUnitOf(result.get()), 3);
        }
    }
}

TEST_F(PhotoOrientationTest, AnUprightTagChangesNothing)
{
    // Orientation 1 and no EXIF at all give the same pixels.
    const FreeImageBitmap stored = RedCorner(64, 40);
    const wxString plain = m_folder / "plain.jpg";
    // The exact comparison below needs both JPEGs to decode to the same pixels, so this quality
    // has to match what WriteOrientedJpeg uses.
    ASSERT_TRUE(SaveAs(stored.get(), FIF_JPEG, plain, JPEG_QUALITYSUPERB));
    const wxString tagged = m_folder / "tagged.jpg";
    WriteOrientedJpeg(stored.get(), 1, tagged);
    // The picture's own width first, then two reductions, so that plain and tagged files are
    // compared both unscaled and scaled.
    for (const int width : {64, 30, 8})
    {
        const FreeImageBitmap a = Convert(plain, "PNG", width);
        const FreeImageBitmap b = Convert(tagged, "PNG", width);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(SamePixels(a.get(), b.get())) << width;
    }
}

TEST_F(PhotoOrientationTest, APortraitShrunkThroughTheReducedDecodeLandsUpright)
{
    // Stored 2048 x 1280 lying on its side; shown 1280 x 2048. At a width of
    // 20 the JPEG is decoded at a quarter, then turned: the same pixels as
    // FreeImage's own turn of that decode, scaled.
    const FreeImageBitmap stored = RedCorner(2048, 1280);
    for (const int orientation : {6, 8})
    {
        const wxString source = m_folder / wxString::Format("portrait%d.jpg", orientation);
        WriteOrientedJpeg(stored.get(), orientation, source);
        const FreeImageBitmap result = Convert(source, "PNG", 20);
        ASSERT_TRUE(result);
        EXPECT_EQ(FreeImage_GetWidth(result.get()), 20u);
        // 20 x 2048 / 1280 = 32: the height follows the shown sides, not the stored ones.
        EXPECT_EQ(FreeImage_GetHeight(result.get()), 32u);
        EXPECT_EQ(RedCornerOf(result.get()), orientation == 6 ? "top-right" : "bottom-left");

        // FreeImage takes the wanted size of a reduced JPEG decode from the upper 16 bits of the
        // flags. Asking for 512 brings 2048 x 1280 down to 512 x 320, and the EXIF turn then makes
        // it 320 wide.
        const FreeImageBitmap quarter(
            LoadImageFile(FIF_JPEG, FileSystemPath(source), JPEG_ACCURATE | JPEG_EXIFROTATE | 512 << 16));
        ASSERT_TRUE(quarter);
        EXPECT_EQ(FreeImage_GetWidth(quarter.get()), 320u);
        const FreeImageBitmap expected(FreeImage_Rescale(quarter.get(), 20, 32, FILTER_LANCZOS3));
        EXPECT_TRUE(SamePixels(result.get(), expected.get())) << orientation;
    }
}
