#include "common/OutputPaths.h"

#include <filesystem>
#include <system_error>

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "common/NativePath.h"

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

wxString OutputFolderFor(OutputKind kind, const wxString& subfolder)
{
    return OutputFolder(subfolder.empty() ? OutputFolderName(kind) : OutputFolderName(kind) + Separator() + subfolder);
}

wxString OutputFolderIn(const wxString& baseFolder, const wxString& kind)
{
    const wxString folder = baseFolder + kOutputsFolder + Separator() + kind;
    // Every conversion of a batch asks for the folder from its own thread at
    // once. A level another thread has just made counts as made here, where
    // the toolkit's Mkdir gives up at it. A folder that cannot be made shows
    // up as the conversion's own write failure.
    std::error_code notMade;
    std::filesystem::create_directories(FileSystemPath(folder), notMade);
    return folder;
}

wxString OutputFilePath(const wxString& folder, const wxString& sourcePath, const wxString& formatLabel)
{
    return folder + Separator() + OutputFileName(sourcePath, formatLabel);
}

wxString OutputFileName(const wxString& sourcePath, const wxString& formatLabel)
{
    return wxFileName(sourcePath, wxPATH_NATIVE).GetName() + "." + formatLabel.Lower();
}
