#pragma once

#include <wx/string.h>

#include "audio/AudioJob.h"
#include "common/Outcome.h"
#include "common/OutputFile.h"
#include "common/SourceFile.h"
#include "common/OutputPaths.h"
#include "common/Progress.h"

// Converts one sound read from source into output, both opened by the
// program: the worker runs this and touches no other file. The output is
// completed, not put in place; a box that names the output leaves its path
// (and, when the output was never started, the reason) to the program.
Outcome ConvertAudio(const AudioRequest& request, SourceFile& source, OutputFile& output,
                     const ProgressObserver& progress = {});

// The same in this process, as the program and its worker do it together:
// the refusals, opening the source and the output, the conversion and
// putting the result into the folder the rule gives for audio results.
Outcome ConvertAudio(const AudioRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress = {});
