#include "common/OutputPaths.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

namespace
{
wxUniChar Separator()
{
    return wxFileName::GetPathSeparators(wxPATH_NATIVE)[0];
}
} // namespace

wxString OutputFolder(const wxString& kind)
{
    // The executable's own location, never the working directory: results
    // must land next to the program however it was started.
    const wxFileName executable(wxStandardPaths::Get().GetExecutablePath(), wxPATH_NATIVE);
    return OutputFolderIn(executable.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR), kind);
}

wxString OutputFolderIn(const wxString& baseFolder, const wxString& kind)
{
    const wxString folder = baseFolder + "Conversioni" + Separator() + kind;
    if (!wxFileName::DirExists(folder))
    {
        // A folder that cannot be made shows up as the conversion's own write
        // failure; the toolkit's log message would be a second message box.
        wxLogNull quiet;
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    }
    return folder;
}

wxString OutputFilePath(const wxString& folder, const wxString& sourcePath,
                        const wxString& formatLabel)
{
    return folder + Separator() + OutputFileName(sourcePath, formatLabel);
}

wxString OutputFileName(const wxString& sourcePath, const wxString& formatLabel)
{
    return wxFileName(sourcePath, wxPATH_NATIVE).GetName() + "." + formatLabel.Lower();
}

