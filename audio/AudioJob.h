#pragma once

#include <optional>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/OutputFile.h"
#include "common/Progress.h"
#include "common/SourceFile.h"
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

// What is refused before any file is opened: no file, no format.
std::optional<Outcome> AudioRequestRefusal(const AudioRequest& request);
// A result that would take the place of its own source.
std::optional<Outcome> AudioTargetRefusal(const wxString& sourcePath, const wxString& outputPath);
// The box for the ending a conversion reported, as the program shows it: with
// the output's path, and the system's reason where the output could not be
// started. None for an ending or detail the table does not have.
std::optional<Outcome> AudioOutcomeShown(const EndingReport& report, const OutputFile& output,
                                         const wxString& outputPath);
// A conversion's outcome once its output is put in place, with the source's
// dates: a failure to do so is a failed write; any other outcome drops the
// output.
Outcome PublishedAudio(const Outcome& outcome, const SourceFile& source, OutputFile& output);

// Converts one audio file in a worker process, for files from anywhere: the
// program opens the source and starts the output, the worker reads and
// writes only those, and the program puts the result in place, in the
// sounds' folder or the subfolder of it given (see OutputFolderFor).
Outcome ConvertAudioInWorker(const AudioRequest& request, const WorkerOptions& options,
                             const wxString& subfolder = wxString());

// How a request travels to the worker.
Record AudioRequestRecord(const AudioRequest& request);
std::optional<AudioRequest> AudioRequestFromRecord(const Record& record);

// What the user is told when the worker stops in a stage without an outcome.
Outcome AudioFailureAt(std::optional<Stage> stage);
