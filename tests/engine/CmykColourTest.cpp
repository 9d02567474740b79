// CMYK pictures come out in the colours their profile gives, through the
// worker as the program starts it, whichever way the conversion decodes
// them: a JPEG shrunk band by band, at a quarter of its size, or loaded
// whole to be enlarged, and a TIFF.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "JpegFixtures.h"
#include "TempFolder.h"
#include "TiffFixtures.h"
#include "common/WorkerJob.h"
#include "image/ImageJob.h"

using namespace fixtures;

namespace
{
struct Ink
{
    JSAMPLE cyan, magenta, yellow, black;
};
// Paper, the inks alone and a few mixes, one square patch each, side by side.
constexpr Ink kInks[] = {
    {0, 0, 0, 0},   {255, 0, 0, 0},    {0, 255, 0, 0},    {0, 0, 255, 0},
    {0, 0, 0, 255}, {128, 64, 32, 16}, {30, 200, 90, 40}, {64, 128, 192, 0},
};
constexpr unsigned kPatches = sizeof kInks / sizeof kInks[0];

struct Rgb
{
    int red, green, blue;
};
// What LittleCMS's own calculator makes of each ink at perceptual intent,
// clipped to 0..255: `transicc -t0 -n -i <profile> -o '*sRGB'`, fed each
// sample over 2.55 (it takes percentages).
// Ghostscript's SWOP profile, the worker's standard one.
constexpr Rgb kThroughStandard[kPatches] = {
    {255, 255, 255}, {0, 175, 239},   {236, 20, 141}, {255, 242, 0},
    {44, 41, 42},    {124, 158, 185}, {188, 83, 108}, {196, 139, 90},
};
// Ghostscript's PostScript CMYK profile, embedded in the file.
constexpr Rgb kThroughEmbedded[kPatches] = {
    {255, 255, 255}, {0, 255, 255},   {255, 0, 255},  {255, 255, 0},
    {0, 0, 0},       {156, 216, 233}, {252, 85, 188}, {237, 187, 133},
};

std::vector<JOCTET> OtherCmykProfile()
{
    const std::string bytes = FileBytes(QUARBO_OTHER_CMYK_PROFILE);
    return std::vector<JOCTET>(bytes.begin(), bytes.end());
}

// Patches `side` pixels square; flat blocks keep their samples through a
// JPEG at quality 100. Adobe's inverted samples count 255 as no ink.
CmykSamplesAt Patches(unsigned side, bool inverted)
{
    return [side, inverted](unsigned x, unsigned, JSAMPLE* cmyk) {
        const Ink& ink = kInks[x / side];
        const JSAMPLE samples[] = {ink.cyan, ink.magenta, ink.yellow, ink.black};
        for (int channel = 0; channel < 4; ++channel)
            cmyk[channel] = inverted ? JSAMPLE(255 - samples[channel]) : samples[channel];
    };
}

using MakeSource = std::function<bool(const wxString& path, unsigned side)>;

MakeSource Jpeg(J_COLOR_SPACE stored, bool adobe, bool profile)
{
    return [=](const wxString& path, unsigned side) {
        WriteBytes(path, CmykJpegOf(side * kPatches, side, stored, adobe, 100, Patches(side, adobe),
                                    profile ? OtherCmykProfile() : std::vector<JOCTET>{}));
        return true;
    };
}

MakeSource Tiff(bool profile)
{
    return [=](const wxString& path, unsigned side) {
        const std::vector<JOCTET> icc = profile ? OtherCmykProfile() : std::vector<JOCTET>{};
        return WriteCmykTiff(path, side * kPatches, side, Patches(side, false), icc);
    };
}

struct Source
{
    const char* what;
    const char* name;
    MakeSource make;
    const Rgb* expected;
};

const Source kSources[] = {
    {"CMYK JPEG with its profile", "profilo.jpg", Jpeg(JCS_CMYK, false, true), kThroughEmbedded},
    {"CMYK JPEG without a profile", "senza.jpg", Jpeg(JCS_CMYK, false, false), kThroughStandard},
    {"Adobe's inverted CMYK JPEG", "adobe.jpg", Jpeg(JCS_CMYK, true, false), kThroughStandard},
    {"Adobe's inverted YCCK JPEG with a profile", "ycck.jpg", Jpeg(JCS_YCCK, true, true), kThroughEmbedded},
    {"CMYK TIFF with its profile", "profilo.tif", Tiff(true), kThroughEmbedded},
    {"CMYK TIFF without a profile", "senza.tif", Tiff(false), kThroughStandard},
};

// How the result is made from a source of patches `side` pixels square.
struct Way
{
    const char* what;
    unsigned side;
    unsigned resultWidth;
};
const Way kWays[] = {
    {"at its own size", 32, 32 * kPatches},
    {"enlarged", 32, 64 * kPatches},
    // A JPEG is decoded at a quarter of its size.
    {"shrunk to a sixty-fourth", 512, 8 * kPatches},
};
} // namespace

TEST(CmykColour, EveryCmykPictureComesOutInItsProfilesColours)
{
    TempFolder folder;
    for (const Source& source : kSources)
        for (const Way& way : kWays)
        {
            SCOPED_TRACE(std::string(source.what) + ", " + way.what);
            ProgramOutput output;
            const wxString path = folder / source.name;
            ASSERT_TRUE(source.make(path, way.side));
            const ImageRequest request{path, "PNG", std::to_string(way.resultWidth), "1"};
            ASSERT_EQ(ConvertImageInWorker(request, WorkerOptions()), expected::image::kConverted);
            const wxString name = wxFileName(source.name).GetName() + ".png";
            const FreeImageBitmap result = Load(ProgramOutput::File("Immagini", name));
            ASSERT_TRUE(result);
            ASSERT_EQ(FreeImage_GetWidth(result.get()), way.resultWidth);
            const unsigned side = way.resultWidth / kPatches;
            for (unsigned patch = 0; patch < kPatches; ++patch)
            {
                const Rgb& want = source.expected[patch];
                const RGBQUAD expected = Rgba(BYTE(want.red), BYTE(want.green), BYTE(want.blue));
                const RGBQUAD got = PixelAt(result.get(), patch * side + side / 2, side / 2);
                EXPECT_TRUE(Near(got, expected, 2))
                    << "patch " << patch << ": " << Describe(got) << " against " << Describe(expected);
            }
        }
}
