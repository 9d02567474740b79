#pragma once

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sndfile.h>
#include <wx/string.h>

#include "audio/SndFile.h"

// What a test asks for when it makes a sound file.
struct SoundSpec
{
    int format;
    int channels;
    int sampleRate;
    sf_count_t frames;
};

// Writes a few chords' worth of sines, a different pitch on each channel, so
// a mixed-up channel or a dropped block changes the samples.
inline bool WriteSound(const wxString& path, const SoundSpec& sound)
{
    constexpr double kPi = 3.14159265358979323846;
    SF_INFO info{};
    info.format = sound.format;
    info.channels = sound.channels;
    info.samplerate = sound.sampleRate;
    SndFile file = OpenSndFile(path, SFM_WRITE, info);
    if (!file)
        return false;
    std::vector<float> samples(static_cast<size_t>(sound.frames * sound.channels));
    for (sf_count_t frame = 0; frame < sound.frames; ++frame)
        for (int channel = 0; channel < sound.channels; ++channel)
        {
            const double t = static_cast<double>(frame) / sound.sampleRate;
            const double pitch = 220.0 * (1.0 + 0.25 * channel);
            samples[static_cast<size_t>(frame * sound.channels + channel)] =
                static_cast<float>(0.4 * std::sin(2 * kPi * pitch * t) +
                                   0.2 * std::sin(2 * kPi * 1.5 * pitch * t));
        }
    return sf_writef_float(file.get(), samples.data(), sound.frames) == sound.frames;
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
    samples.resize(static_cast<size_t>(sf_readf_float(file.get(), samples.data(), info.frames) *
                                       info.channels));
    return samples;
}

