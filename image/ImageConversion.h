#pragma once

#include <optional>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/OutputPaths.h"
#include "common/Progress.h"
#include "common/WorkerProtocol.h"

struct WorkerOptions;

// What the image dialog hands over when "Converti" is pressed.
struct ImageRequest
{
    wxString sourcePath;
    wxString label;
    wxString widthText;
    wxString heightText;
};

// Converts and scales one image into the folder the rule gives for "Immagini".
Outcome ConvertImage(const ImageRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress = {});

// The same conversion run by the worker process, for files from anywhere.
Outcome ConvertImageInWorker(const ImageRequest& request, const WorkerOptions& options);

// How a request travels to the worker.
Record ImageRequestRecord(const ImageRequest& request);
std::optional<ImageRequest> ImageRequestFromRecord(const Record& record);

// What the user is told when the worker stops in a stage without an outcome.
Outcome ImageFailureAt(std::optional<Stage> stage);
