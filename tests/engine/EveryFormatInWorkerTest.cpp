// Every kind of file the program offers to read, converted by the worker as
// the program starts it: locked down, with the machine's every core, both by
// the spare worker and by one started for the file. A
// decoder that needs a system call the lockdown refuses, or that starts
// threads the lockdown does not allow, fails here and nowhere in-process.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "AudioFixtures.h"
#include "BmpFixtures.h"
#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "JpegFixtures.h"
#include "JxlFixtures.h"
#include "TempFolder.h"
#include "TiffFixtures.h"
#include "audio/AudioJob.h"
#include "common/WorkerJob.h"
#include "image/ImageJob.h"
#include "ImageFiles.h"
#include "InProcessConversion.h"

using namespace fixtures;

namespace
{
// Writes the source at `path`; false when it could not be made.
using MakeSource = std::function<bool(const wxString& path)>;

MakeSource Saved(FreeImageBitmap (*picture)(unsigned, unsigned, unsigned), unsigned bpp, FREE_IMAGE_FORMAT format,
                 int flags = 0)
{
    return [=](const wxString& path) { return SaveAs(picture(40, 30, bpp).get(), format, path, flags); };
}

MakeSource Written(std::function<std::string()> bytes)
{
    return [=](const wxString& path) {
        WriteBytes(path, bytes());
        return wxFileName::FileExists(path);
    };
}

MakeSource Copied(const char* fixture)
{
    return Written([=] { return FileBytes(Fixture(fixture)); });
}

MakeSource Sound(int format, int sampleRate = 44100)
{
    return [=](const wxString& path) { return WriteSound(path, {format, 2, sampleRate, sampleRate / 10}); };
}

FreeImageBitmap TwoColours(unsigned width, unsigned height, unsigned)
{
    return Palette(width, height, {Rgba(200, 30, 60), Rgba(20, 90, 200)});
}

// Icons are square.
MakeSource SquareIcon()
{
    return [](const wxString& path) { return SaveAs(Solid(32, 32, 32, Rgba(9, 90, 9)).get(), FIF_ICO, path); };
}

MakeSource JpegXl(bool lossless)
{
    return Written([=] {
        const FreeImageBitmap noise = Noise(40, 30, 24);
        std::vector<std::uint8_t> rows;
        for (unsigned y = 30; y-- > 0;)
        {
            const BYTE* row = FreeImage_GetScanLine(noise.get(), int(y));
            for (unsigned x = 0; x < 40; ++x, row += 3)
                rows.insert(rows.end(), {row[FI_RGBA_RED], row[FI_RGBA_GREEN], row[FI_RGBA_BLUE]});
        }
        JxlOptions options;
        options.lossless = lossless;
        return JxlOf(rows, 40, 30, false, options);
    });
}

MakeSource Dng()
{
    return [](const wxString& path) { return WriteDng(path, 40, 30, 1); };
}

std::string Version4Bmp()
{
    TempFolder folder;
    SaveAs(Noise(40, 30, 24).get(), FIF_BMP, folder / "classica.bmp");
    return WithLargerHeader(FileBytes(folder / "classica.bmp"), {108, false, false});
}

struct Case
{
    const char* what;
    const char* name;
    MakeSource make;
    // What a picture's result measures; 0 x 0 for a sound.
    unsigned width, height;
};

const Case kPictures[] = {
    {"PNG", "png.png", Saved(Noise, 32, FIF_PNG), 40, 30},
    {"baseline JPEG", "base.jpg", Saved(Noise, 24, FIF_JPEG), 40, 30},
    {"progressive JPEG", "progressiva.jpg", Saved(Noise, 24, FIF_JPEG, JPEG_PROGRESSIVE), 40, 30},
    {"CMYK JPEG", "cmyk.jpg", Written([] { return CmykJpeg(40, 30, JCS_CMYK); }), 40, 30},
    {"lossy WebP", "lossy.webp", Saved(Noise, 24, FIF_WEBP), 40, 30},
    {"lossless WebP", "lossless.webp", Saved(Noise, 24, FIF_WEBP, WEBP_LOSSLESS), 40, 30},
    {"WebP with alpha", "alpha.webp", Saved(Noise, 32, FIF_WEBP), 40, 30},
    {"GIF", "gif.gif", Saved(TwoColours, 8, FIF_GIF), 40, 30},
    {"ICO", "icona.ico", SquareIcon(), 32, 32},
    {"classic BMP", "v3.bmp", Saved(Noise, 24, FIF_BMP), 40, 30},
    {"BMP version 4", "v4.bmp", Written(Version4Bmp), 40, 30},
    {"BMP version 5", "v5.bmp", Copied("rumore-v5-32.bmp"), 40, 30},
    {"XPM", "xpm.xpm", Saved(Noise, 24, FIF_XPM), 40, 30},
    {"TIFF", "tiff.tif", Saved(Noise, 24, FIF_TIFF), 40, 30},
    {"TGA", "tga.tga", Saved(Noise, 32, FIF_TARGA), 40, 30},
    {"HEIC", "foto.heic", Copied("rosso-in-alto.heic"), 60, 40},
    {"AVIF, 8 bits", "avif8.avif", Copied("rosso-in-alto.avif"), 60, 40},
    {"AVIF, 10 bits", "avif10.avif", Copied("rosso-in-alto-10.avif"), 60, 40},
    {"AVIF, 12 bits", "avif12.avif", Copied("rosso-in-alto-12.avif"), 60, 40},
    {"lossless JPEG XL", "senza-perdita.jxl", JpegXl(true), 40, 30},
    {"lossy JPEG XL", "con-perdita.jxl", JpegXl(false), 40, 30},
    {"camera DNG", "camera.dng", Dng(), 40, 30},
};

const Case kSounds[] = {
    {"WAV", "wav.wav", Sound(SF_FORMAT_WAV | SF_FORMAT_PCM_16), 0, 0},
    {"MP3", "mp3.mp3", Sound(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III), 0, 0},
    {"Ogg Vorbis", "ogg.ogg", Sound(SF_FORMAT_OGG | SF_FORMAT_VORBIS), 0, 0},
    {"FLAC", "flac.flac", Sound(SF_FORMAT_FLAC | SF_FORMAT_PCM_16), 0, 0},
    {"Opus in Ogg", "ogg-opus.opus", Sound(SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000), 0, 0},
    {"Opus in WebM", "webm.webm", Copied("nota.webm"), 0, 0},
    {"Opus in Matroska, with tags and a cover", "etichette.webm", Copied("etichette.webm"), 0, 0},
    {"Opus in MP4", "mp4-opus.mp4", Copied("opus.mp4"), 0, 0},
    {"AAC in M4A", "voce.m4a", Copied("voce.m4a"), 0, 0},
    {"ALAC in M4A", "memo.m4a", Copied("memo-alac.m4a"), 0, 0},
    {"WMA", "wma.wma", Copied("nota.wma"), 0, 0},
    {"AAC in ADTS", "adts.aac", Copied("adts.aac"), 0, 0},
};

// A conversion gets the spare worker, started ahead, or one started for it
// and handed its request at once, as in a batch. Only the latter loads no
// more than its file may need before it locks itself down.
struct Start
{
    const char* what;
    bool forThisFile;
};

const Start kStarts[] = {
    {"in a worker started for the file", true},
    {"in the spare worker", false},
};

void Begin(const Start& start)
{
    if (start.forThisFile)
        EndSpareWorker();
}
} // namespace

TEST(EveryFormatInWorker, EveryPictureTheProgramReadsConverts)
{
    TempFolder folder;
    ProgramOutput output;
    for (const Start& start : kStarts)
        for (const Case& c : kPictures)
        {
            SCOPED_TRACE(std::string(c.what) + " " + start.what);
            const wxString source = folder / c.name;
            ASSERT_TRUE(c.make(source));
            const ImageRequest request{source, "PNG", std::to_string(c.width), "1"};
            Begin(start);
            EXPECT_EQ(ConvertImageInWorker(request, WorkerOptions()), expected::image::kConverted);
            const std::optional<PixelSize> size =
                ImageSizeByExtension(ProgramOutput::File("Immagini", wxFileName(c.name).GetName() + ".png"));
            ASSERT_TRUE(size.has_value());
            EXPECT_EQ(size->width, c.width);
            EXPECT_EQ(size->height, c.height);
            Begin(start);
            EXPECT_TRUE(ImageSizeInWorker(source, WorkerOptions()).has_value()) << "the picture's size for the fields";
        }
}

TEST(EveryFormatInWorker, EverySoundTheProgramReadsConverts)
{
    TempFolder folder;
    ProgramOutput output;
    for (const Start& start : kStarts)
        for (const Case& c : kSounds)
        {
            SCOPED_TRACE(std::string(c.what) + " " + start.what);
            const wxString source = folder / c.name;
            ASSERT_TRUE(c.make(source));
            Begin(start);
            EXPECT_EQ(ConvertAudioInWorker({source, "WAV"}, WorkerOptions()), expected::audio::kConverted);
            const SF_INFO result = SoundInfo(ProgramOutput::File("Audio", wxFileName(c.name).GetName() + ".wav"));
            EXPECT_GT(result.frames, 0);
            EXPECT_GE(result.channels, 1);
        }
}

// A sound whose name lies is read as its name says, whatever the process
// has loaded: a worker started for it loads FFmpeg only for names that may
// need it, and this process, like the spare worker, has FFmpeg at hand; both
// give the same outcome and the same bytes.
TEST(EveryFormatInWorker, ASoundWhoseNameLiesConvertsAlikeWithFfmpegLoadedOrNot)
{
    struct Lie
    {
        const char* what;
        const char* name;
        MakeSource make;
        Outcome outcome;
    };
    const Lie lies[] = {
        {"AAC in M4A named WAV", "voce-m4a.wav", Copied("voce.m4a"), expected::audio::kSourceDoesNotOpen},
        {"Ogg Vorbis named WAV", "ogg-vorbis.wav", Sound(SF_FORMAT_OGG | SF_FORMAT_VORBIS),
         expected::audio::kConverted},
    };
    TempFolder folder;
    ProgramOutput output;
    for (const Lie& lie : lies)
    {
        SCOPED_TRACE(lie.what);
        const wxString source = folder / lie.name;
        ASSERT_TRUE(lie.make(source));
        const wxString result = ProgramOutput::File("Audio", wxFileName(lie.name).GetName() + ".wav");
        EXPECT_EQ(ConvertAudio({source, "WAV"}, OutputFolder), lie.outcome) << "with FFmpeg loaded";
        const std::string loaded = FileBytes(result);
        EndSpareWorker();
        EXPECT_EQ(ConvertAudioInWorker({source, "WAV"}, WorkerOptions()), lie.outcome) << "in a worker started for it";
        EXPECT_EQ(FileBytes(result), loaded);
    }
}
