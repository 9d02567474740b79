#pragma once

#include <functional>

#include <wx/string.h>

// The two kinds of result, each with its own folder inside "Conversioni".
enum class OutputKind
{
    Images,
    Audio,
};

// The folder's own name: "Immagini", "Audio".
wxString OutputFolderName(OutputKind kind);

// The folder as messages name it, "Conversioni/Immagini", written with the
// platform's separator as every path the user sees.
wxString OutputFolderShownAs(OutputKind kind);

// Where conversions are written: <folder of the executable>/Conversioni/<kind>.
// Creates the folder (and its parents) when missing, without reporting whether
// that worked: a folder that cannot be made surfaces when the output is opened.
wxString OutputFolder(const wxString& kind);

// The same rule below a given base folder (one ending in a separator).
wxString OutputFolderIn(const wxString& baseFolder, const wxString& kind);

// Whether a results folder is there, making what is missing of it once more
// first: false when it cannot be made (a folder its user may not write in).
bool OutputFolderMade(const wxString& folder);

// <folder>/<source name without its last extension>.<label in lower case>
wxString OutputFilePath(const wxString& folder, const wxString& sourcePath, const wxString& formatLabel);
// The name alone: the source's name with its last extension replaced by the
// lower-cased label.
wxString OutputFileName(const wxString& sourcePath, const wxString& formatLabel);

// How a conversion finds its destination folder for a kind ("Immagini",
// "Audio"). The program passes OutputFolder; tests pass their own folders.
using OutputFolderRule = std::function<wxString(const wxString& kind)>;
