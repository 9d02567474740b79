#include "audio/AudioFormats.h"

#include <wx/filename.h>

#include <algorithm>
#include <iterator>

#include <sndfile.h>

namespace
{
// MPEG audio has these rates only.
constexpr int kMpegRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// MPEG audio has mono and stereo modes only. With no setting to offer, the
// lossy targets keep the music: MP3 at LAME's standard preset (V2, which
// libsndfile takes as level 0.2) and Vorbis at quality 6 (level 0.4), well
// above the libraries' own V4 and q4. Both vary the bitrate, so speech stays
// small.
constexpr AudioFormat kFormats[] = {
    {"MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, kMpegRates, std::size(kMpegRates), 0.2},
    {"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::nullopt, nullptr, 0, std::nullopt},
    {"OGG", SF_FORMAT_OGG | SF_FORMAT_VORBIS, std::nullopt, nullptr, 0, 0.4},
};

struct SourceExtension
{
    const char* extension;
    // Whether a file of this name may need FFmpeg to be read. WAV and FLAC
    // are libsndfile's own formats, and the sound reader holds FFmpeg to MP4,
    // ASF, ADTS and Matroska: it could read a file of either name only if the
    // name lied. Loading FFmpeg for them would cost every worker of a batch
    // of voice clips about 20 ms, four times what converting one takes.
    bool mayNeedFfmpeg;
};

// What the audio dialog reads: libsndfile's usual formats, then what FFmpeg
// reads for it (AAC and ALAC in MP4, AAC in ADTS, WMA, Opus in WebM).
constexpr SourceExtension kSourceExtensions[] = {
    {"mp3", true}, {"wav", false}, {"ogg", true}, {"flac", false}, {"opus", true},
    {"m4a", true}, {"mp4", true},  {"aac", true}, {"wma", true},   {"webm", true},
};

const SourceExtension* FindSourceExtension(const wxString& extension)
{
    for (const SourceExtension& known : kSourceExtensions)
        if (extension.IsSameAs(known.extension, false))
            return &known;
    return nullptr;
}
} // namespace

wxArrayString AudioFormatLabels()
{
    wxArrayString labels;
    for (const AudioFormat& format : kFormats)
        labels.Add(format.label);
    return labels;
}

const AudioFormat* FindAudioFormat(const wxString& label)
{
    for (const AudioFormat& format : kFormats)
        if (label.IsSameAs(format.label, false))
            return &format;
    return nullptr;
}

bool ExceedsChannelLimit(const AudioFormat& format, int channels)
{
    return format.channelLimit && channels > *format.channelLimit;
}

int TargetSampleRate(const AudioFormat& format, int sourceRate)
{
    const int* first = format.sampleRates;
    const int* last = first + format.sampleRateCount;
    if (first == last || std::find(first, last, sourceRate) != last)
        return sourceRate;
    // A rate between two the encoder takes goes up to the next one, losing nothing.
    if (const int* above = std::upper_bound(first, last, sourceRate); above != last)
        return *above;
    // Above them all: the top rate of the source's own family, which divides
    // it exactly (88.2 and 176.4 kHz become 44.1 kHz), else the top rate.
    const int top = last[-1];
    const int belowTop = format.sampleRateCount > 1 ? last[-2] : top;
    return sourceRate % top != 0 && sourceRate % belowTop == 0 ? belowTop : top;
}

bool IsAudioSourceExtension(const wxString& extension)
{
    return FindSourceExtension(extension) != nullptr;
}

bool IsAudioSourceFileName(const wxString& name)
{
    return IsAudioSourceExtension(wxFileName(name).GetExt());
}

bool MayNeedFfmpeg(const wxString& sourcePath)
{
    const SourceExtension* known = FindSourceExtension(wxFileName(sourcePath).GetExt());
    return !known || known->mayNeedFfmpeg;
}

wxString AudioSourceWildcard()
{
    wxString patterns;
    for (const SourceExtension& known : kSourceExtensions)
        patterns += (patterns.empty() ? "*." : ";*.") + wxString(known.extension);
    return "Audio (" + patterns + ")|" + patterns;
}
