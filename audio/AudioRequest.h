#pragma once

#include <optional>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/WorkerProtocol.h"

// What both processes know of an audio conversion: the request the dialog
// makes, what is refused from it alone, and how it travels as a record.

// What the audio dialog hands over when "Converti" is pressed.
struct AudioRequest
{
    wxString sourcePath;
    wxString label;
};

// What is refused before any file is opened: no file, no format.
std::optional<Outcome> AudioRequestRefusal(const AudioRequest& request);

Record AudioRequestRecord(const AudioRequest& request);
std::optional<AudioRequest> AudioRequestFromRecord(const Record& record);
