#include "common/OutputPaths.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

namespace
{
const char* const kOutputsFolder = "Conversioni";

struct OutputFolderRow
{
    OutputKind kind;
    const char* name;
};

constexpr OutputFolderRow kOutputFolders[] = {
    {OutputKind::Images, "Immagini"},
    {OutputKind::Audio, "Audio"},
};

wxUniChar Separator()
{
    return wxFileName::GetPathSeparators(wxPATH_NATIVE)[0];
}
} // namespace

wxString OutputFolderName(OutputKind kind)
{
    for (const OutputFolderRow& row : kOutputFolders)
        if (row.kind == kind)
            return row.name;
    return wxString();
}

wxString OutputFolderShownAs(OutputKind kind)
{
    return kOutputsFolder + wxString(Separator()) + OutputFolderName(kind);
}

wxString OutputFolder(const wxString& kind)
{
    // The executable's own location, never the working directory: results
    // must land next to the program however it was started.
    const wxFileName executable(wxStandardPaths::Get().GetExecutablePath(), wxPATH_NATIVE);
    return OutputFolderIn(executable.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR), kind);
}

wxString OutputFolderIn(const wxString& baseFolder, const wxString& kind)
{
    const wxString folder = baseFolder + kOutputsFolder + Separator() + kind;
    if (!wxFileName::DirExists(folder))
    {
        // A folder that cannot be made shows up as the conversion's own write
        // failure; the toolkit's log message would be a second message box.
        wxLogNull quiet;
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    }
    return folder;
}

bool OutputFolderMade(const wxString& folder)
{
    // Conversions running side by side make the same folders at the same
    // moment, and an attempt stops at a level another one made first: tried
    // again, level by level, the folder is there unless it cannot be made.
    constexpr int kLevels = 2; // Conversioni and the kind's own folder
    for (int attempt = 0; attempt < kLevels && !wxFileName::DirExists(folder); ++attempt)
    {
        wxLogNull quiet;
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    }
    return wxFileName::DirExists(folder);
}

wxString OutputFilePath(const wxString& folder, const wxString& sourcePath, const wxString& formatLabel)
{
    return folder + Separator() + OutputFileName(sourcePath, formatLabel);
}

wxString OutputFileName(const wxString& sourcePath, const wxString& formatLabel)
{
    return wxFileName(sourcePath, wxPATH_NATIVE).GetName() + "." + formatLabel.Lower();
}
