#pragma once

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sndfile.h>
#include <wx/string.h>

#include "SoundFiles.h"

// What a test asks for when it makes a sound file.
struct SoundSpec
{
    int format;
    int channels;
    int sampleRate;
    sf_count_t frames;
};

constexpr double kPi = 3.14159265358979323846;

// Tags as libsndfile's string ids (SF_STR_*) and their UTF-8 texts.
using SoundTags = std::map<int, std::string>;

// ID3 tags go to LAME as ISO 8859-1, as a tagging program would write them.
inline std::string TagTextFor(int format, const std::string& utf8)
{
    if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG)
        return utf8;
    std::string latin1;
    for (const wxUniChar c : wxString::FromUTF8(utf8))
        latin1 += c.GetValue() < 256 ? static_cast<char>(c.GetValue()) : '?';
    return latin1;
}

// Writes samples(frame, channel) for every frame, with tags.
template <typename SampleAt>
bool WriteFrames(const wxString& path, const SoundSpec& sound, SampleAt sampleAt, const SoundTags& tags = {})
{
    SF_INFO info{};
    info.format = sound.format;
    info.channels = sound.channels;
    info.samplerate = sound.sampleRate;
    SndFile file = OpenSndFile(path, SFM_WRITE, info);
    if (!file)
        return false;
    for (const auto& [field, text] : tags)
        sf_set_string(file.get(), field, TagTextFor(sound.format, text).c_str());
    std::vector<float> samples(static_cast<size_t>(sound.frames * sound.channels));
    for (sf_count_t frame = 0; frame < sound.frames; ++frame)
        for (int channel = 0; channel < sound.channels; ++channel)
            samples[static_cast<size_t>(frame * sound.channels + channel)] =
                static_cast<float>(sampleAt(static_cast<double>(frame) / sound.sampleRate, channel));
    return sf_writef_float(file.get(), samples.data(), sound.frames) == sound.frames;
}

// Writes a few chords' worth of sines, a different pitch on each channel, so
// a mixed-up channel or a dropped block changes the samples.
inline bool WriteSound(const wxString& path, const SoundSpec& sound, const SoundTags& tags = {})
{
    return WriteFrames(
        path, sound,
        [](double t, int channel) {
            const double pitch = 220.0 * (1.0 + 0.25 * channel);
            return 0.4 * std::sin(2 * kPi * pitch * t) + 0.2 * std::sin(2 * kPi * 1.5 * pitch * t);
        },
        tags);
}

// One pure tone on every channel.
inline bool WriteTone(const wxString& path, const SoundSpec& sound, double frequency)
{
    return WriteFrames(path, sound, [frequency](double t, int) { return 0.5 * std::sin(2 * kPi * frequency * t); });
}

// The tone's frequency on the first channel, from how often it crosses zero
// (the first and last tenth left out, where codecs fade in and out).
inline double ToneFrequency(const std::vector<float>& samples, int channels, int sampleRate)
{
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t first = frames / 10;
    const size_t last = frames - frames / 10;
    int crossings = 0;
    for (size_t frame = first + 1; frame < last; ++frame)
        crossings += (samples[(frame - 1) * channels] < 0) != (samples[frame * channels] < 0);
    return crossings / 2.0 * sampleRate / static_cast<double>(last - first - 1);
}

// The tags libsndfile reads in a file, among title, artist, album, date,
// track number, genre, comment and copyright, in UTF-8: libsndfile gives ID3
// texts in their own ISO 8859-1 bytes.
inline SoundTags TagsOf(const wxString& path)
{
    SF_INFO info{};
    SndFile file = OpenSndFile(path, SFM_READ, info);
    SoundTags tags;
    for (const int field : {SF_STR_TITLE, SF_STR_ARTIST, SF_STR_ALBUM, SF_STR_DATE, SF_STR_TRACKNUMBER, SF_STR_GENRE,
                            SF_STR_COMMENT, SF_STR_COPYRIGHT})
        if (const char* text = file ? sf_get_string(file.get(), field) : nullptr)
            tags[field] = wxString::FromUTF8(text).empty() ? wxString(text, wxConvISO8859_1).utf8_string() : text;
    return tags;
}

// What libsndfile sees in a file; all zero when it cannot open it.
inline SF_INFO SoundInfo(const wxString& path)
{
    SF_INFO info{};
    SndFile file = OpenSndFile(path, SFM_READ, info);
    if (!file)
        return SF_INFO{};
    return info;
}

inline std::vector<float> ReadSamples(const wxString& path)
{
    SF_INFO info{};
    SndFile file = OpenSndFile(path, SFM_READ, info);
    if (!file)
        return {};
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    samples.resize(static_cast<size_t>(sf_readf_float(file.get(), samples.data(), info.frames) * info.channels));
    return samples;
}
