#pragma once

#include <optional>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/OutputPaths.h"
#include "common/Progress.h"
#include "image/ImageJob.h"
#include "image/PixelSize.h"

// Converts and scales one image into the folder the rule gives for image
// results. The worker runs this; the program asks for it through
// ConvertImageInWorker.
Outcome ConvertImage(const ImageRequest& request, const OutputFolderRule& outputFolder,
                     const ProgressObserver& progress = {});

// The size of a picture for the dialog's fields, as the worker reads it.
std::optional<PixelSize> ImageSizeForFields(const wxString& path);
