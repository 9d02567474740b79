#pragma once

#include <cstddef>
#include <optional>

#include <wx/arrstr.h>
#include <wx/string.h>

// One entry of the audio dialog's list and how libsndfile writes it.
struct AudioFormat
{
    const char* label;
    int sndfileFormat; // SF_FORMAT_* container | encoding
    // The most channels the encoder takes; none for formats without a limit.
    std::optional<int> channelLimit;
    // The sample rates the encoder takes, lowest first; none for any rate.
    const int* sampleRates;
    std::size_t sampleRateCount;
    // libsndfile's compression level for its encoder (SFC_SET_COMPRESSION_LEVEL,
    // 0 keeps the most), in variable bitrate; none for PCM.
    std::optional<double> compressionLevel;
};

// The labels of the audio dialog's list, in the order it shows them.
wxArrayString AudioFormatLabels();

// The format for a label, whatever its case; null for a label the list does
// not have.
const AudioFormat* FindAudioFormat(const wxString& label);

// Whether the format's encoder refuses a sound of that many channels.
bool ExceedsChannelLimit(const AudioFormat& format, int channels);

// The rate the format is written at for a source of sourceRate: the source's
// own where the encoder takes it.
int TargetSampleRate(const AudioFormat& format, int sourceRate);

// Whether a file with this extension (any case, without the dot) is one the
// audio dialog reads.
bool IsAudioSourceExtension(const wxString& extension);
// The same for a file's name or path.
bool IsAudioSourceFileName(const wxString& name);

// Whether a source of this name may be one that only FFmpeg reads, so that
// the worker must load FFmpeg before it locks itself down: every name but
// those of libsndfile's own formats. Sources of those names are read by
// libsndfile alone, in a worker that has FFmpeg loaded too.
bool MayNeedFfmpeg(const wxString& sourcePath);

// The audio file dialog's filter: every extension the dialog reads.
wxString AudioSourceWildcard();
