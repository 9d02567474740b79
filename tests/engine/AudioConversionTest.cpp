#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <wx/defs.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "AudioFixtures.h"
#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "PosixOnlyFiles.h"
#include "TempFolder.h"
#include "InProcessConversion.h"
#include "audio/AudioJob.h"
#include "audio/AudioFormats.h"
#include "common/OutputPaths.h"
#include "common/WorkerJob.h"

namespace
{
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kWav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// Not a multiple of the 1024-frame block, so the last block is a short one.
constexpr sf_count_t kFrames = 5000;

wxString U8(const char* text)
{
    return wxString::FromUTF8(text);
}

using namespace expected::audio;

bool Exists(const wxString& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(FileSystemPath(path), error));
}

// A temporary folder whose Conversioni/Audio is the output folder, and a
// rule that notes every time the conversion asks for it.
class AudioConversion : public ::testing::Test
{
protected:
    Outcome Convert(const wxString& source, const wxString& label)
    {
        return ConvertAudio({source, label}, [this](OutputKind kind) {
            kinds.push_back(kind);
            return OutputFolderIn(tmp.Path() + "/", kind);
        });
    }
    wxString OutputFolderPath() const { return tmp / "Conversioni/Audio"; }
    wxString Output(const wxString& fileName) const { return OutputFolderPath() + "/" + fileName; }
    void MakeOutputFolder() const { wxFileName::Mkdir(OutputFolderPath(), 0777, wxPATH_MKDIR_FULL); }

    wxString MakeSound(const wxString& name, const SoundSpec& sound)
    {
        const wxString path = tmp / name;
        EXPECT_TRUE(WriteSound(path, sound)) << name;
        return path;
    }

    TempFolder tmp;
    std::vector<OutputKind> kinds;
};

TEST_F(AudioConversion, ConvertsEverySourceToEveryTargetKeepingRateAndChannels)
{
    struct Source
    {
        const char* name;
        SoundSpec sound;
    };
    const Source sources[] = {
        {"mono16.wav", {kWav16, 1, 22050, kFrames}}, {"stereo16.wav", {kWav16, 2, 44100, kFrames}},
        {"pcm24.wav", {kWav24, 2, 48000, kFrames}},  {"float.wav", {kWavFloat, 1, 32000, kFrames}},
        {"six.wav", {kWav16, 6, 48000, kFrames}},    {"mono.ogg", {kOgg, 1, 44100, kFrames}},
        {"stereo.mp3", {kMp3, 2, 44100, kFrames}},
    };
    struct Target
    {
        const char* label;
        const char* extension;
        int format;
    };
    const Target targets[] = {
        {"WAV", "wav", kWav16},
        {"OGG", "ogg", kOgg},
        {"MP3", "mp3", kMp3},
    };
    for (const Source& source : sources)
    {
        const wxString path = MakeSound(source.name, source.sound);
        const sf_count_t sourceFrames = SoundInfo(path).frames;
        for (const Target& target : targets)
        {
            if (source.sound.channels > 2 && target.format == kMp3)
                continue; // refused, see below
            SCOPED_TRACE(std::string(source.name) + " -> " + target.label);
            const wxString output = Output(wxFileName(path).GetName() + "." + target.extension);

            EXPECT_EQ(Convert(path, target.label), kConverted);
            const SF_INFO info = SoundInfo(output);
            EXPECT_EQ(info.format, target.format);
            EXPECT_EQ(info.channels, source.sound.channels);
            EXPECT_EQ(info.samplerate, source.sound.sampleRate);
            // All three codecs give back the source's exact length (the MP3
            // encoder writes a gapless header).
            EXPECT_EQ(info.frames, sourceFrames);
        }
    }
}

TEST_F(AudioConversion, WavToWavKeepsEverySampleOnItsChannel)
{
    const SoundSpec sounds[] = {
        {kWav16, 2, 44100, kFrames},
        {kWav24, 3, 48000, kFrames},
        {kWavFloat, 6, 44100, kFrames},
    };
    for (const SoundSpec& sound : sounds)
    {
        SCOPED_TRACE(sound.channels);
        const wxString path = MakeSound("lossless.wav", sound);
        ASSERT_EQ(Convert(path, "WAV"), kConverted);
        const std::vector<float> expected = ReadSamples(path);
        const std::vector<float> actual = ReadSamples(Output("lossless.wav"));
        ASSERT_EQ(actual.size(), expected.size());
        // Rewriting as 16-bit PCM moves a sample by at most a step or so.
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_NEAR(actual[i], expected[i], 2.0 / 32768) << "sample " << i;
    }
}

TEST_F(AudioConversion, InputChecksComeBeforeTheOutputFolder)
{
    struct Case
    {
        const char* source;
        const char* label;
        Outcome expected;
    };
    const Case cases[] = {
        {"", "MP3", kNoFile},
        {"", "", kNoFile},
        {"/musica/brano.wav", "", kNoFormat},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.source, c.label), c.expected) << c.source << " / " << c.label;
    EXPECT_TRUE(kinds.empty());
    EXPECT_FALSE(wxFileName::DirExists(tmp / "Conversioni"));
}

TEST_F(AudioConversion, RefusalsLeaveTheOutputFolderAndNoOutput)
{
    WriteBytes(tmp / "testo.wav", "questo non è audio\n");
    const wxString six = MakeSound("sei.wav", {kWav16, 6, 44100, kFrames});
    const wxString three = MakeSound("tre.wav", {kWav16, 3, 44100, kFrames});
    const wxString stereo = MakeSound("due.wav", {kWav16, 2, 44100, kFrames});
    struct Case
    {
        wxString source;
        const char* label;
        const char* output;
        Outcome expected;
    };
    const Case cases[] = {
        {tmp / "testo.wav", "MP3", "testo.mp3", kSourceDoesNotOpen},
        {tmp / "manca.wav", "WAV", "manca.wav", kSourceDoesNotOpen},
        {six, "MP3", "sei.mp3", TooManyChannels(6)},
        {three, "mp3", "tre.mp3", TooManyChannels(3)},
        {stereo, "FLAC", "due.flac", kUnsupportedFormat},
    };
    for (const Case& c : cases)
    {
        kinds.clear();
        EXPECT_EQ(Convert(c.source, c.label), c.expected) << c.output;
        EXPECT_EQ(kinds, std::vector<OutputKind>{OutputKind::Audio});
        EXPECT_TRUE(wxFileName::DirExists(OutputFolderPath()));
        EXPECT_FALSE(Exists(Output(c.output))) << c.output;
    }
}

TEST_F(AudioConversion, NamesTheOutputAfterTheSourceAndReplacesAnOldOne)
{
    struct Case
    {
        const char* source;
        const char* label;
        const char* output;
    };
    const Case cases[] = {
        {"a.b.wav", "MP3", "a.b.mp3"},
        {"track", "MP3", "track.mp3"},
        {"città del sole è qui.wav", "Ogg", "città del sole è qui.ogg"},
    };
    MakeOutputFolder();
    for (const Case& c : cases)
    {
        const wxString source = MakeSound(U8(c.source), {kWav16, 2, 44100, kFrames});
        const wxString output = Output(U8(c.output));
        WriteBytes(output, "un vecchio risultato");
        kinds.clear();
        EXPECT_EQ(Convert(source, c.label), kConverted) << c.source;
        EXPECT_EQ(kinds, std::vector<OutputKind>{OutputKind::Audio});
        EXPECT_EQ(SoundInfo(output).frames, kFrames) << c.output;
    }
}

TEST_F(AudioConversion, SourceWithoutFramesGivesOutputWithoutFrames)
{
    const wxString source = MakeSound("vuoto.wav", {kWav16, 2, 44100, 0});
    for (const char* label : {"WAV", "OGG", "MP3"})
    {
        EXPECT_EQ(Convert(source, label), kConverted) << label;
        EXPECT_EQ(SoundInfo(Output("vuoto." + wxString(label).Lower())).frames, 0) << label;
    }
}

TEST_F(AudioConversion, AFolderThatCannotBeMadeIsSaidForWhatItIs)
{
    // A plain file where the output folder should go: the folder cannot be made.
    WriteBytes(tmp / "blocco", "");
    const wxString source = MakeSound("brano.wav", {kWav16, 2, 44100, kFrames});
    const Outcome outcome =
        ConvertAudio({source, "MP3"}, [this](OutputKind kind) { return OutputFolderIn(tmp / "blocco/", kind); });
    EXPECT_EQ(outcome, expected::kFolderNotCreated);
}

TEST_F(AudioConversion, NeverWritesOverItsOwnSource)
{
    MakeOutputFolder();
    const wxString source = MakeSound("Conversioni/Audio/brano.wav", {kWav16, 2, 44100, kFrames});
    const std::string before = FileBytes(source);
    // The same file reached through a link at the output path.
    wxFileName::Mkdir(tmp / "link/Conversioni/Audio", 0777, wxPATH_MKDIR_FULL);
    struct Case
    {
        const char* what;
        wxString outputFolder;
    };
    std::vector<Case> cases = {
        {"same spelling", tmp / "Conversioni/Audio"},
        {"another spelling", tmp / "Conversioni/../Conversioni/./Audio"},
    };
    if (MakeLink(source, tmp / "link/Conversioni/Audio/brano.wav"))
        cases.push_back({"a link", tmp / "link/Conversioni/Audio"});
    for (const Case& c : cases)
    {
        const Outcome outcome = ConvertAudio({source, "WAV"}, [&](OutputKind) { return c.outputFolder; });
        EXPECT_EQ(outcome, kSourceIsTarget) << c.what;
        EXPECT_EQ(FileBytes(source), before) << c.what;
    }
}

TEST_F(AudioConversion, DamagedSourceIsAFailureAndLeavesNoOutput)
{
    struct Case
    {
        const char* name;
        SoundSpec sound;
        char filler;
    };
    // A run of bytes over the middle of the data: the decoder loses its
    // footing and gives up part way, flagging an error on the handle.
    const Case cases[] = {
        {"rotto.flac", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 100000}, '\xff'},
        {"rotto.mp3", {kMp3, 2, 44100, 200000}, '\0'},
    };
    for (const Case& c : cases)
    {
        const wxString source = MakeSound(c.name, c.sound);
        std::string bytes = FileBytes(source);
        bytes.replace(bytes.size() / 2, 4096, 4096, c.filler);
        WriteBytes(source, bytes);
        for (const char* label : {"WAV", "OGG", "MP3"})
        {
            const wxString output = Output(wxFileName(source).GetName() + "." + wxString(label).Lower());
            EXPECT_EQ(Convert(source, label), kReadFailed) << c.name << " -> " << label;
            EXPECT_FALSE(Exists(output)) << c.name << " -> " << label;
        }
    }
}

// Every tag the source has, in every target that holds it.
TEST_F(AudioConversion, TagsTravelWithTheSound)
{
    const SoundTags tags = {
        {SF_STR_TITLE, "Titolo di prova: città"},
        {SF_STR_ARTIST, "Artista è 東京"},
        {SF_STR_ALBUM, "Album"},
        {SF_STR_DATE, "2024"},
        {SF_STR_TRACKNUMBER, "7"},
        {SF_STR_GENRE, "Jazz"},
        {SF_STR_COMMENT, "Un commento"},
        {SF_STR_COPYRIGHT, "© Quarbo"},
    };
    // ID3 through LAME holds no copyright and ISO 8859-1 text only.
    SoundTags id3 = tags;
    id3.erase(SF_STR_COPYRIGHT);
    id3[SF_STR_ARTIST] = "Artista è ??";
    struct Source
    {
        const char* name;
        int format;
        SoundTags has;
    };
    const Source sources[] = {
        {"etichette.wav", kWav16, tags},
        {"etichette.ogg", kOgg, tags},
        {"etichette.mp3", kMp3, id3},
    };
    struct Target
    {
        const char* label;
        bool id3;
    };
    const Target targets[] = {{"WAV", false}, {"OGG", false}, {"MP3", true}};
    for (const Source& source : sources)
    {
        const wxString path = tmp / source.name;
        ASSERT_TRUE(WriteSound(path, {source.format, 2, 44100, kFrames}, tags));
        ASSERT_EQ(TagsOf(path), source.has) << source.name;
        for (const Target& target : targets)
        {
            SCOPED_TRACE(std::string(source.name) + " -> " + target.label);
            ASSERT_EQ(Convert(path, target.label), kConverted);
            SoundTags expected = target.id3 ? id3 : source.has;
            if (!source.has.count(SF_STR_COPYRIGHT))
                expected.erase(SF_STR_COPYRIGHT);
            EXPECT_EQ(TagsOf(Output(wxString("etichette.") + wxString(target.label).Lower())), expected);
        }
    }
}

TEST_F(AudioConversion, SourceWithoutTagsGivesResultWithoutTags)
{
    for (const int format : {kWav16, kOgg, kMp3})
    {
        const wxString source = MakeSound("spoglio", {format, 1, 22050, kFrames});
        for (const char* label : {"WAV", "OGG", "MP3"})
        {
            ASSERT_EQ(Convert(source, label), kConverted) << label;
            EXPECT_EQ(TagsOf(Output("spoglio." + wxString(label).Lower())), SoundTags{}) << format << " -> " << label;
        }
    }
}

TEST(AudioFormats, MP3TakesItsOwnRatesOnlyAndTheOthersKeepTheSourceRate)
{
    struct Case
    {
        const char* label;
        int source;
        int written;
    };
    const Case cases[] = {
        {"MP3", 44100, 44100},  {"MP3", 48000, 48000}, {"MP3", 8000, 8000},    {"MP3", 96000, 48000},
        {"MP3", 192000, 48000}, {"MP3", 88200, 44100}, {"MP3", 176400, 44100}, {"MP3", 50000, 48000},
        {"MP3", 37800, 44100},  {"MP3", 7000, 8000},   {"WAV", 96000, 96000},  {"OGG", 88200, 88200},
        {"WAV", 37800, 37800},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TargetSampleRate(*FindAudioFormat(c.label), c.source), c.written) << c.label << " " << c.source;
}

TEST_F(AudioConversion, HighRateSourceBecomesAnMP3ThatSoundsTheSame)
{
    struct Case
    {
        int sourceRate;
        int mp3Rate;
    };
    for (const Case c : {Case{96000, 48000}, Case{88200, 44100}})
    {
        SCOPED_TRACE(c.sourceRate);
        const sf_count_t frames = c.sourceRate * 3 / 2;
        const wxString source = tmp / "alta.wav";
        ASSERT_TRUE(WriteTone(source, {kWav24, 2, c.sourceRate, frames}, 1000));
        ASSERT_EQ(Convert(source, "MP3"), kConverted);
        const wxString mp3 = Output("alta.mp3");
        const SF_INFO info = SoundInfo(mp3);
        EXPECT_EQ(info.samplerate, c.mp3Rate);
        EXPECT_EQ(info.channels, 2);
        EXPECT_NEAR(static_cast<double>(info.frames), static_cast<double>(frames) * c.mp3Rate / c.sourceRate, 2);
        EXPECT_NEAR(ToneFrequency(ReadSamples(mp3), 2, c.mp3Rate), 1000, 2);
        // The other targets keep the source's rate.
        ASSERT_EQ(Convert(source, "WAV"), kConverted);
        EXPECT_EQ(SoundInfo(Output("alta.wav")).samplerate, c.sourceRate);
    }
}

TEST_F(AudioConversion, HighRateSourceLeavesNoAliasInTheMP3)
{
    // 32 kHz is above what 48 kHz holds: taking every other sample would fold
    // it down to a loud 16 kHz tone, which the encoder keeps.
    const wxString source = tmp / "ultrasuono.wav";
    ASSERT_TRUE(WriteTone(source, {kWav24, 2, 96000, 96000}, 32000));
    ASSERT_EQ(Convert(source, "MP3"), kConverted);
    const std::vector<float> samples = ReadSamples(Output("ultrasuono.mp3"));
    ASSERT_FALSE(samples.empty());
    double energy = 0;
    for (const float sample : samples)
        energy += static_cast<double>(sample) * sample;
    EXPECT_LT(std::sqrt(energy / static_cast<double>(samples.size())), 0.01);
}

// Files libsndfile cannot read, made with Debian's ffmpeg program.
using AudioConversionFromMp4 = AudioConversion;

TEST_F(AudioConversionFromMp4, LosslessAlacGivesTheSourceSamplesAndTags)
{
    // 2328 frames of stereo 44.1 kHz, another chord on each channel, with
    // eight tags; beside it, ffmpeg's decode of it.
    const wxString m4a = Fixture("memo-alac.m4a");
    ASSERT_EQ(Convert(Fixture("memo-alac-riferimento.flac"), "WAV"), kConverted);
    for (const char* label : {"WAV", "OGG", "MP3"})
    {
        SCOPED_TRACE(label);
        ASSERT_EQ(Convert(m4a, label), kConverted);
        const wxString output = Output(wxString("memo-alac.") + wxString(label).Lower());
        const SF_INFO info = SoundInfo(output);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.samplerate, 44100);
        EXPECT_EQ(info.frames, 2328);
        SoundTags tags = {{SF_STR_TITLE, "Promemoria è"}, {SF_STR_ARTIST, "Voce"},      {SF_STR_ALBUM, "Album"},
                          {SF_STR_DATE, "2023"},          {SF_STR_TRACKNUMBER, "4"},    {SF_STR_GENRE, "Parlato"},
                          {SF_STR_COMMENT, "Nota"},       {SF_STR_COPYRIGHT, "Nessuno"}};
        if (wxString(label) == "MP3")
            tags.erase(SF_STR_COPYRIGHT);
        EXPECT_EQ(TagsOf(output), tags);
    }
    // Through float and back to 16 bits, exactly as the reference goes.
    const std::vector<float> samples = ReadSamples(Output("memo-alac.wav"));
    EXPECT_EQ(samples.size(), 2328u * 2);
    EXPECT_EQ(samples, ReadSamples(Output("memo-alac-riferimento.wav")));
}

TEST_F(AudioConversionFromMp4, LossyFilesKeepLengthChannelsRateAndPitch)
{
    // One second of a 1 kHz tone in each.
    struct Case
    {
        const char* name;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {"voce.m4a", 1, 48000}, {"brano.m4a", 2, 44100}, {"adts.aac", 2, 44100},
        {"nota.wma", 2, 44100}, {"nota.webm", 2, 48000}, {"opus.mp4", 1, 48000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString source = Fixture(c.name);
        ASSERT_EQ(Convert(source, "WAV"), kConverted);
        const wxString output = Output(wxFileName(source).GetName() + ".wav");
        const SF_INFO info = SoundInfo(output);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.samplerate, c.rate);
        // The codecs work in blocks of up to 2048 frames; MP4 trims the
        // encoder's padding, raw ADTS and WMA cannot say where the sound ended.
        EXPECT_NEAR(static_cast<double>(info.frames), static_cast<double>(c.rate), 2048);
        EXPECT_NEAR(ToneFrequency(ReadSamples(output), c.channels, c.rate), 1000, 2);
    }
}

TEST_F(AudioConversionFromMp4, AacSoundsAsFfmpegDecodesIt)
{
    // The reference: ffmpeg's decode of the file's first 4410 frames, in
    // 16 bits, which ffmpeg rounds from the decoder's floats as the WAV
    // result does (scaled by 32768 against 32767).
    ASSERT_EQ(Convert(Fixture("brano.m4a"), "WAV"), kConverted);
    const std::vector<float> ours = ReadSamples(Output("brano.wav"));
    const std::vector<float> reference = ReadSamples(Fixture("brano-riferimento.flac"));
    ASSERT_EQ(reference.size(), 4410u * 2);
    ASSERT_GE(ours.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_NEAR(ours[i], reference[i], 2.0 / 32768) << "sample " << i;
}

TEST_F(AudioConversionFromMp4, DamagedFileIsAFailureAndLeavesNoOutput)
{
    // Its index comes before the sound.
    const std::string bytes = FileBytes(Fixture("brano.m4a"));
    std::string overwritten = bytes;
    overwritten.replace(bytes.size() / 3, bytes.size() / 3, bytes.size() / 3, '\xff');
    struct Case
    {
        const char* name;
        std::string bytes;
        Outcome expected;
    };
    const Case cases[] = {
        {"troncato.m4a", bytes.substr(0, bytes.size() / 3), kReadFailed},
        {"sovrascritto.m4a", overwritten, kReadFailed},
        {"solo-testa.m4a", bytes.substr(0, 64), kSourceDoesNotOpen},
        {"finto.m4a", std::string(4096, '\x5a'), kSourceDoesNotOpen},
    };
    for (const Case& c : cases)
    {
        WriteBytes(tmp / c.name, c.bytes);
        EXPECT_EQ(Convert(tmp / c.name, "MP3"), c.expected) << c.name;
        EXPECT_FALSE(Exists(Output(wxFileName(c.name).GetName() + ".mp3"))) << c.name;
    }
}

TEST_F(AudioConversionFromMp4, TheWorkerReadsItAsTheProcedureDoes)
{
    ProgramOutput program;
    const wxString m4a = Fixture("memo-alac.m4a");
    ASSERT_EQ(ConvertAudioInWorker({m4a, "MP3"}, WorkerOptions{}), kConverted);
    ASSERT_EQ(Convert(m4a, "MP3"), kConverted);
    EXPECT_EQ(FileBytes(ProgramOutput::File("Audio", "memo-alac.mp3")), FileBytes(Output("memo-alac.mp3")));

    // Its index comes after the sound: half of it is no MP4 at all.
    const std::string bytes = FileBytes(m4a);
    WriteBytes(tmp / "rotto.m4a", bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(ConvertAudioInWorker({tmp / "rotto.m4a", "MP3"}, WorkerOptions{}), kSourceDoesNotOpen);
    EXPECT_FALSE(Exists(ProgramOutput::File("Audio", "rotto.mp3")));
}
} // namespace
