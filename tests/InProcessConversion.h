#pragma once

#include "audio/AudioRequest.h"
#include "audio/codec/AudioConversion.h"
#include "common/Outcome.h"
#include "common/OutputPaths.h"
#include "common/Progress.h"
#include "image/ImageRequest.h"
#include "image/codec/ImageConversion.h"

// A conversion in this process, along the program's own flow: its refusals,
// the source it opens, the output it starts in the folder the rule gives,
// and the result put in place; only the worker's part runs here instead of
// in a worker, so that a test can watch the codec's own progress and cores.
Outcome ConvertImage(const ImageRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress = {});
Outcome ConvertAudio(const AudioRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress = {});
