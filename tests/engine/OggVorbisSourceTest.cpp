// Ogg Vorbis sources are decoded by FFmpeg's Vorbis decoder, not libvorbis
// through libsndfile. libsndfile's decode of the same file is what they are
// held to: the same frames, start and end alike, and the same samples within
// the float rounding of the two decoders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AudioFixtures.h"
#include "ExpectedOutcomes.h"
#include "TempFolder.h"
#include "audio/AudioJob.h"
#include "audio/codec/FfmpegSource.h"
#include "common/SourceFile.h"
#include "common/WorkerJob.h"

namespace
{
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

// The two decoders' float samples differ by no more than this (measured:
// 2.4e-7 at most), a thirtieth of a 16-bit step (3.1e-5).
constexpr float kFloatBound = 1e-6f;

struct Case
{
    const char* what;
    SoundSpec sound;
    // Beyond two channels libsndfile keeps the file: FFmpeg's decoder would
    // hand them out in another order.
    bool byFfmpeg;
};
// Lengths that are no multiple of a Vorbis block, so that the last page
// trims its block, down to a sound shorter than one block.
const Case kCases[] = {
    {"one frame", {kOgg, 1, 44100, 1}, true},
    {"shorter than a long block", {kOgg, 2, 44100, 1000}, true},
    {"stereo with a short last block", {kOgg, 2, 44100, 100001}, true},
    {"a low rate", {kOgg, 1, 8000, 12345}, true},
    {"three channels", {kOgg, 3, 48000, 30000}, false},
    {"six channels", {kOgg, 6, 48000, 30000}, false},
};

std::vector<float> ReadAll(FrameSource& source)
{
    const int channels = source.Description().channels;
    std::vector<float> samples;
    std::vector<float> block(4096 * static_cast<std::size_t>(channels));
    while (const std::int64_t frames = source.Read(block.data(), 4096))
        samples.insert(samples.end(), block.begin(), block.begin() + frames * channels);
    return samples;
}

std::vector<short> ReadShorts(const wxString& path)
{
    SF_INFO info{};
    SndFile file = OpenSndFile(path, SFM_READ, info);
    std::vector<short> samples(file ? static_cast<std::size_t>(info.frames * info.channels) : 0);
    if (file)
        sf_readf_short(file.get(), samples.data(), info.frames);
    return samples;
}

// What the conversion would write from libsndfile's decode: its floats
// written to a 16-bit WAV by libsndfile, as the conversion writes them.
std::vector<short> LibsndfileWav(const wxString& source, const wxString& path)
{
    const SF_INFO info = SoundInfo(source);
    SF_INFO wav{};
    wav.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    wav.channels = info.channels;
    wav.samplerate = info.samplerate;
    {
        SndFile file = OpenSndFile(path, SFM_WRITE, wav);
        const std::vector<float> samples = ReadSamples(source);
        if (!file || sf_writef_float(file.get(), samples.data(), info.frames) != info.frames)
            return {};
    }
    return ReadShorts(path);
}

// How many frames libsndfile reads from a file, which for a damaged one is
// not the length it states.
sf_count_t FramesLibsndfileReads(const wxString& path)
{
    SF_INFO info{};
    SndFile file = OpenSndFile(path, SFM_READ, info);
    std::vector<float> block(4096 * static_cast<std::size_t>(std::max(info.channels, 1)));
    sf_count_t frames = 0;
    while (const sf_count_t read = file ? sf_readf_float(file.get(), block.data(), 4096) : 0)
        frames += read;
    return frames;
}

int LargestStep(const std::vector<short>& a, const std::vector<short>& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}
} // namespace

TEST(OggVorbisSource, GivesLibvorbisFramesAndSamplesWithinItsRounding)
{
    TempFolder folder;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        const wxString path = folder / "suono.ogg";
        ASSERT_TRUE(WriteSound(path, c.sound));
        const SF_INFO reference = SoundInfo(path);
        SourceFile file = SourceFile::Open(path);
        const std::unique_ptr<FrameSource> source = OpenFfmpegVorbisSource(file);
        ASSERT_EQ(source != nullptr, c.byFfmpeg);
        if (!source)
            continue;
        EXPECT_EQ(source->Description().channels, reference.channels);
        EXPECT_EQ(source->Description().sampleRate, reference.samplerate);
        EXPECT_EQ(source->Description().frames, reference.frames);
        const std::vector<float> samples = ReadAll(*source);
        EXPECT_FALSE(source->Failed());
        const std::vector<float> expected = ReadSamples(path);
        ASSERT_EQ(samples.size(), expected.size());
        float largest = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
            largest = std::max(largest, std::fabs(samples[i] - expected[i]));
        EXPECT_LE(largest, kFloatBound);
    }
}

TEST(OggVorbisSource, TheWorkersWavIsLibsndfilesWithinOneStep)
{
    TempFolder folder;
    ProgramOutput output;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        const wxString path = folder / "suono.ogg";
        ASSERT_TRUE(WriteSound(path, c.sound));
        ASSERT_EQ(ConvertAudioInWorker({path, "WAV"}, WorkerOptions()), expected::audio::kConverted);
        const wxString result = ProgramOutput::File("Audio", "suono.wav");
        const std::vector<short> ours = ReadShorts(result);
        const std::vector<short> theirs = LibsndfileWav(path, folder / "riferimento.wav");
        ASSERT_EQ(ours.size(), c.sound.frames * c.sound.channels);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_LE(LargestStep(ours, theirs), 1);
        wxRemoveFile(result);
    }
}

TEST(OggVorbisSource, DamagedFilesEndAsLibsndfileReadsThem)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString whole = folder / "intero.ogg";
    ASSERT_TRUE(WriteSound(whole, {kOgg, 2, 44100, 200000}));
    const std::string bytes = FileBytes(whole);
    std::string overwritten = bytes;
    overwritten.replace(bytes.size() / 2, 4096, 4096, '\xff');
    struct Damage
    {
        const char* name;
        std::string bytes;
        Outcome outcome;
        // How many frames the result may have beyond libsndfile's decode:
        // after a hole libvorbis drops the half block that overlaps it,
        // FFmpeg keeps it (measured: 1024 frames, one long block's half).
        sf_count_t slack;
    };
    const Damage cases[] = {
        {"troncato.ogg", bytes.substr(0, bytes.size() / 2), expected::audio::kConverted, 0},
        {"sovrascritto.ogg", overwritten, expected::audio::kConverted, 1024},
        {"solo-testa.ogg", bytes.substr(0, 200), expected::audio::kSourceDoesNotOpen, 0},
    };
    for (const Damage& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString path = folder / c.name;
        WriteBytes(path, c.bytes);
        ASSERT_EQ(ConvertAudioInWorker({path, "WAV"}, WorkerOptions()), c.outcome);
        if (!(c.outcome == expected::audio::kConverted))
            continue;
        const sf_count_t frames = SoundInfo(ProgramOutput::File("Audio", wxFileName(c.name).GetName() + ".wav")).frames;
        const sf_count_t reference = FramesLibsndfileReads(path);
        EXPECT_GT(frames, 0);
        EXPECT_GE(frames, reference);
        EXPECT_LE(frames, reference + c.slack);
    }
}
