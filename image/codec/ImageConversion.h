#pragma once

#include <optional>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/OutputFile.h"
#include "common/SourceFile.h"
#include "common/Progress.h"
#include "image/ImageRequest.h"
#include "common/PixelSize.h"

// Converts and scales one image read from source into output, both opened
// by the program: the worker runs this and touches no other file. The
// output is completed, not put in place. The source's name (its extension)
// tells its format only when its signature does not.
Outcome ConvertImage(const ImageRequest& request, SourceFile& source, OutputFile& output,
                     const ProgressObserver& progress = {});

// The size of a picture for the dialog's fields, as the worker reads it from
// the source the program opened, by its name's extension.
std::optional<PixelSize> ImageSizeForFields(const wxString& name, SourceFile& source);
