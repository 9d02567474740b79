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

// The folder of a kind's results, or one below it that mirrors a walked
// folder's tree ("Foto/2024" gives Conversioni/Immagini/Foto/2024); made
// when missing, as OutputFolder makes its own.
wxString OutputFolderFor(OutputKind kind, const wxString& subfolder);

// The same rule below a given base folder (one ending in a separator).
wxString OutputFolderIn(const wxString& baseFolder, const wxString& kind);

// <folder>/<source name without its last extension>.<label in lower case>
wxString OutputFilePath(const wxString& folder, const wxString& sourcePath, const wxString& formatLabel);
// The name alone: the source's name with its last extension replaced by the
// lower-cased label.
wxString OutputFileName(const wxString& sourcePath, const wxString& formatLabel);

// How a conversion finds its destination folder for a kind ("Immagini",
// "Audio"). The program passes OutputFolder; tests pass their own folders.
using OutputFolderRule = std::function<wxString(const wxString& kind)>;
