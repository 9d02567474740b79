#include <gtest/gtest.h>

#include <wx/filename.h>

#include "AudioFixtures.h"
#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "audio/AudioJob.h"
#include "common/WorkerJob.h"
#include "image/ImageJob.h"

using namespace fixtures;

// Files are found, read and written under their own names whatever letters
// those hold: the request carries the name to the worker, and the worker
// opens source and output through the platform's own path functions.
TEST(FileNames, AnyLettersReachTheLibrariesWhole)
{
    const char* const names[] = {
        "perù 1",       // accented Latin, a space
        "città 東京",   // CJK
        "Ελληνικά ñ",   // Greek
        "d'acqua  due", // apostrophe, two spaces
        "😀 fuori BMP",  // beyond the Basic Multilingual Plane: a surrogate pair in UTF-16
    };
    TempFolder folder;
    ProgramOutput output;
    for (const char* utf8 : names)
    {
        const wxString name = wxString::FromUTF8(utf8);
        const wxString picture = folder / (name + ".png");
        const wxString sound = folder / (name + ".wav");
        ASSERT_TRUE(SaveAs(Solid(40, 30, 24, Rgba(10, 200, 30, 255)).get(), FIF_PNG, picture)) << utf8;
        ASSERT_TRUE(WriteSound(sound, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 2000})) << utf8;

        EXPECT_EQ(ConvertImageInWorker({picture, "JPG", "20", "15"}, WorkerOptions()), expected::image::kConverted)
            << utf8;
        EXPECT_EQ(ConvertAudioInWorker({sound, "MP3"}, WorkerOptions()), expected::audio::kConverted) << utf8;

        const FreeImageBitmap converted = Load(ProgramOutput::File("Immagini", name + ".jpg"));
        ASSERT_TRUE(converted) << utf8;
        EXPECT_EQ(FreeImage_GetWidth(converted.get()), 20u) << utf8;
        EXPECT_EQ(SoundInfo(ProgramOutput::File("Audio", name + ".mp3")).channels, 1) << utf8;
    }
}
