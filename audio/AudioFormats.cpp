#include "audio/AudioFormats.h"

#include <sndfile.h>

namespace
{
// MPEG audio has mono and stereo modes only.
constexpr AudioFormat kFormats[] = {
    {"MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2},
    {"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::nullopt},
    {"OGG", SF_FORMAT_OGG | SF_FORMAT_VORBIS, std::nullopt},
};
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
