#pragma once

#include <wx/string.h>

#include "audio/AudioRequest.h"
#include "common/Outcome.h"
#include "common/OutputFile.h"
#include "common/SourceFile.h"
#include "common/Progress.h"

// Converts one sound read from source into output, both opened by the
// program: the worker runs this and touches no other file. The output is
// completed, not put in place; a box that names the output leaves its path
// (and, when the output was never started, the reason) to the program.
Outcome ConvertAudio(const AudioRequest& request, SourceFile& source, OutputFile& output,
                     const ProgressObserver& progress = {});
