#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColourFixtures.h"
#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "common/OutputPaths.h"
#include "InProcessConversion.h"
#include "image/codec/PngProfile.h"
#include "image/codec/SourceStream.h"

using namespace fixtures;

namespace
{
// The profile in a file; FreeImage's PNG reader does not read one.
std::vector<std::uint8_t> ProfileOf(const wxString& path)
{
    const SourceFile file = SourceFile::Open(path);
    std::optional<ColourProfile> profile = ReadPngProfile(ReadFromSource(file));
    if (!profile)
        profile = ProfileOnBitmap(Load(path).get());
    return profile.value_or(ColourProfile{});
}

class ColourProfileTest : public ::testing::Test
{
protected:
    // A 40 x 20 picture in the profile's space: its left half pure red, its
    // right half a muted red that lies inside sRGB.
    wxString MakeSource(const std::vector<std::uint8_t>& profile, FREE_IMAGE_FORMAT format, const char* name)
    {
        FreeImageBitmap picture = Solid(40, 20, 24, Rgba(255, 0, 0));
        Paint(picture.get(), 20, 0, 20, 20, Rgba(180, 60, 60));
        if (!profile.empty())
            FreeImage_CreateICCProfile(picture.get(), const_cast<std::uint8_t*>(profile.data()), long(profile.size()));
        const wxString path = m_folder / name;
        EXPECT_TRUE(SaveAs(picture.get(), format, path, format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0));
        return path;
    }

    // The result's path.
    wxString Convert(const wxString& source, const char* label)
    {
        const Outcome outcome = ConvertImage({source, label, "40", "20"}, [this](OutputKind kind) {
            return OutputFolderIn(m_folder.Path() + "/", kind);
        });
        EXPECT_EQ(outcome, expected::image::kConverted) << label;
        return m_folder / "Conversioni/Immagini/" + wxFileName(source).GetName() + "." + wxString(label).Lower();
    }

    TempFolder m_folder;
};
} // namespace

TEST_F(ColourProfileTest, ASourcesProfileGoesByteForByteIntoEveryFormatThatHoldsOne)
{
    const std::vector<std::uint8_t> p3 = DisplayP3Profile();
    for (const FREE_IMAGE_FORMAT format : {FIF_JPEG, FIF_PNG})
    {
        const wxString source = MakeSource(p3, format, format == FIF_JPEG ? "foto.jpg" : "foto.png");
        ASSERT_EQ(ProfileOf(source), p3) << "the source carries it";
        for (const char* label : {"JPG", "PNG", "TIFF", "WEBP"})
        {
            SCOPED_TRACE(wxFileName(source).GetFullName().utf8_string() + " to " + label);
            EXPECT_EQ(ProfileOf(Convert(source, label)), p3);
        }
    }
}

TEST_F(ColourProfileTest, FormatsWithoutProfilesGetThePixelsInSrgb)
{
    // Display P3's red is beyond sRGB and comes out as sRGB's own red; its
    // muted red (180, 60, 60) is (195, 47, 54) in sRGB by the two spaces'
    // matrices. The tolerance takes LittleCMS's rounding and the JPEG
    // source's compression.
    const RGBQUAD kPureRed = Rgba(255, 0, 0);
    const RGBQUAD kMutedRed = Rgba(195, 47, 54);
    const std::vector<std::uint8_t> p3 = DisplayP3Profile();
    for (const FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_JPEG})
    {
        const wxString source = MakeSource(p3, format, format == FIF_JPEG ? "foto.jpg" : "foto.png");
        for (const char* label : {"BMP", "TGA", "XPM", "ICO"})
        {
            SCOPED_TRACE(wxFileName(source).GetFullName().utf8_string() + " to " + label);
            const wxString path = Convert(source, label);
            EXPECT_TRUE(ProfileOf(path).empty());
            const FreeImageBitmap result = Load(path);
            ASSERT_TRUE(result);
            // An icon centres the 40 x 20 picture on a 40 x 40 square.
            const unsigned top = std::string(label) == "ICO" ? 10 : 0;
            EXPECT_TRUE(Near(PixelAt(result.get(), 5, top + 10), kPureRed, 3))
                << Describe(PixelAt(result.get(), 5, top + 10));
            EXPECT_TRUE(Near(PixelAt(result.get(), 35, top + 10), kMutedRed, 3))
                << Describe(PixelAt(result.get(), 35, top + 10));
        }
    }
}

TEST_F(ColourProfileTest, NoProfileOrADamagedOneLeavesThePixelsAsTheyAre)
{
    std::vector<std::uint8_t> damaged = DisplayP3Profile();
    damaged.resize(damaged.size() / 2);
    const std::vector<std::uint8_t> noise(300, 0x5A);
    // libpng refuses to write a damaged profile; FreeImage's JPEG writer
    // stores whatever it is given. The tolerance takes the JPEG compression.
    for (const std::vector<std::uint8_t>& profile : {std::vector<std::uint8_t>{}, damaged, noise})
    {
        const wxString source = MakeSource(profile, FIF_JPEG, "foto.jpg");
        EXPECT_EQ(ProfileOf(source), profile);
        for (const char* label : {"BMP", "PNG", "JPG"})
        {
            SCOPED_TRACE(std::to_string(profile.size()) + " bytes of profile to " + label);
            const wxString path = Convert(source, label);
            EXPECT_TRUE(ProfileOf(path).empty());
            const FreeImageBitmap result = Load(path);
            ASSERT_TRUE(result);
            EXPECT_TRUE(Near(PixelAt(result.get(), 35, 10), Rgba(180, 60, 60), 3));
        }
    }
}
