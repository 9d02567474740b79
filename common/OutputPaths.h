#pragma once

#include <functional>

#include <wx/string.h>

// The two kinds of result, each with its own folder inside "Conversioni".
enum class OutputKind
{
    Images,
    Audio,
};

// The folder as messages name it, "Conversioni/Immagini", written with the
// platform's separator as every path the user sees.
wxString OutputFolderShownAs(OutputKind kind);

// Where conversions are written: <folder of the executable>/Conversioni/<kind's folder>.
// Creates the folder (and its parents) when missing; OutputFolderMade says
// whether that worked.
wxString OutputFolder(OutputKind kind);

// The folder of a kind's results, or one below it that mirrors a walked
// folder's tree ("Foto/2024" gives Conversioni/Immagini/Foto/2024); made
// when missing, as OutputFolder makes its own.
wxString OutputFolderFor(OutputKind kind, const wxString& subfolder);

// The same rule below a given base folder (one ending in a separator).
wxString OutputFolderIn(const wxString& baseFolder, OutputKind kind);

// Whether a results folder OutputFolder gave is there: false when it could
// not be made (a program folder its user may not write in).
bool OutputFolderMade(const wxString& folder);

// <folder>/<source name without its last extension>.<label in lower case>
wxString OutputFilePath(const wxString& folder, const wxString& sourcePath, const wxString& formatLabel);
// The name alone: the source's name with its last extension replaced by the
// lower-cased label.
wxString OutputFileName(const wxString& sourcePath, const wxString& formatLabel);

// How a conversion finds its destination folder for a kind of result. The
// program passes OutputFolder; tests pass their own folders.
using OutputFolderRule = std::function<wxString(OutputKind kind)>;
