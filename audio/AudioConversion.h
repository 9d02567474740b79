#pragma once

#include <wx/string.h>

#include "audio/AudioJob.h"
#include "common/Outcome.h"
#include "common/OutputPaths.h"
#include "common/Progress.h"

// Converts one audio file into the folder the rule gives for audio results.
// The worker runs this; the program asks for it through ConvertAudioInWorker.
Outcome ConvertAudio(const AudioRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress = {});
