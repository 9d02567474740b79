#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <wx/string.h>

#include "common/Outcome.h"

// How an audio conversion ends, in the order the procedure can reach each
// ending; each has its box in one table, which both the worker and the
// program read.
enum class AudioEnding
{
    NoFile,
    NoFormat,
    SourceIsTarget,
    SourceDoesNotOpen,
    TooManyChannels,
    UnsupportedFormat,
    CodecRefuses,
    DestinationDoesNotOpen,
    ReadFailed,
    WriteFailed,
    Converted,
};

Outcome AudioOutcome(AudioEnding ending);
// The box for too many channels, with the source's count.
Outcome AudioChannelsOutcome(int channels);
// The box for an output that does not open: libsndfile's own text and the
// output's path.
Outcome AudioDestinationOutcome(const wxString& libraryText, const wxString& outputPath);

// The box for the ending a worker reported, with the output path the
// program worked out itself; none for an ending the table does not have or
// a detail its row does not take.
std::optional<Outcome> AudioOutcomeFromReport(std::size_t ending, const std::string& detail,
                                              const wxString& outputPath);
