#pragma once

#include <functional>
#include <optional>

#include <wx/string.h>

#include "audio/AudioRequest.h"
#include "common/Outcome.h"
#include "common/OutputFile.h"
#include "common/OutputPaths.h"
#include "common/SourceFile.h"
#include "common/WorkerProtocol.h"

struct WorkerOptions;

// The program's side of an audio conversion: handing the request over,
// supervising the worker, and putting the result in place. Nothing here
// decodes a sound.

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

// What converts once the program has opened the source and started the
// output at outputPath.
using AudioConversionStep = std::function<Outcome(const AudioRequest& request, SourceFile& source, OutputFile& output,
                                                  const wxString& outputPath)>;

// The program's flow around one conversion, whoever converts: the refusals,
// opening the source and starting the output in the folder the rule gives
// for audio results, `convert`, and putting the result in place.
Outcome ConvertAudioInto(const AudioRequest& request, const OutputFolderRule& outputFolder,
                         const AudioConversionStep& convert);

// Converts one audio file in a worker process, for files from anywhere: the
// program opens the source and starts the output, the worker reads and
// writes only those, and the program puts the result in place, in the
// sounds' folder or the subfolder of it given (see OutputFolderFor).
Outcome ConvertAudioInWorker(const AudioRequest& request, const WorkerOptions& options,
                             const wxString& subfolder = wxString());

// What the user is told when the worker stops in a stage without an outcome.
Outcome AudioFailureAt(std::optional<Stage> stage);
