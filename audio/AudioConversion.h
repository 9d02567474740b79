#pragma once

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/OutputPaths.h"

// What the audio dialog hands over when "Converti" is pressed.
struct AudioRequest
{
    wxString sourcePath;
    wxString label;
};

// Converts one audio file into the folder the rule gives for "Audio".
Outcome ConvertAudio(const AudioRequest& request, const OutputFolderRule& outputFolder);
