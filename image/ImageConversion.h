#pragma once

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/OutputPaths.h"

// What the image dialog hands over when "Converti" is pressed.
struct ImageRequest
{
    wxString sourcePath;
    wxString label;
    wxString widthText;
    wxString heightText;
};

// Converts and scales one image into the folder the rule gives for "Immagini".
Outcome ConvertImage(const ImageRequest& request, const OutputFolderRule& outputFolder);
