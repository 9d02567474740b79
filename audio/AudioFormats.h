#pragma once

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
};

// The labels of the audio dialog's list, in the order it shows them.
wxArrayString AudioFormatLabels();

// The format for a label, whatever its case; null for a label the list does
// not have.
const AudioFormat* FindAudioFormat(const wxString& label);

// Whether the format's encoder refuses a sound of that many channels.
bool ExceedsChannelLimit(const AudioFormat& format, int channels);
