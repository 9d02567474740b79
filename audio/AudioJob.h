#pragma once

#include <optional>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/Progress.h"
#include "common/WorkerProtocol.h"

struct WorkerOptions;

// The program's side of an audio conversion: what the dialog asks for, how
// the request travels to the worker, and what the user is told when the
// worker cannot answer. Nothing here decodes a sound.

// What the audio dialog hands over when "Converti" is pressed.
struct AudioRequest
{
    wxString sourcePath;
    wxString label;
};

// Converts one audio file in a worker process, for files from anywhere.
Outcome ConvertAudioInWorker(const AudioRequest& request, const WorkerOptions& options);

// How a request travels to the worker.
Record AudioRequestRecord(const AudioRequest& request);
std::optional<AudioRequest> AudioRequestFromRecord(const Record& record);

// What the user is told when the worker stops in a stage without an outcome.
Outcome AudioFailureAt(std::optional<Stage> stage);
