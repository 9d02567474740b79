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

// Every conversion of a batch asks for its folder from its own thread at
// once. A level another thread has just made counts as made here, where the
// toolkit's Mkdir gives up at it. A folder that cannot be made shows up as
// the conversion's own refusal (OutputFolderMade).
wxString MadeFolder(const wxString& folder)
{
    std::error_code notMade;
    std::filesystem::create_directories(FileSystemPath(folder), notMade);
    return folder;
}

// The folder's own name: "Immagini", "Audio".
wxString OutputFolderName(OutputKind kind)
{
    for (const OutputFolderRow& row : kOutputFolders)
        if (row.kind == kind)
            return row.name;
    return wxString();
}
} // namespace

wxString OutputFolderShownAs(OutputKind kind)
{
    return kOutputsFolder + wxString(Separator()) + OutputFolderName(kind);
}

wxString OutputFolder(OutputKind kind)
{
    // The executable's own location, never the working directory: results
    // must land next to the program however it was started.
    const wxFileName executable(wxStandardPaths::Get().GetExecutablePath(), wxPATH_NATIVE);
    return OutputFolderIn(executable.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR), kind);
}

wxString OutputFolderIn(const wxString& baseFolder, OutputKind kind)
{
    return MadeFolder(baseFolder + kOutputsFolder + Separator() + OutputFolderName(kind));
}

wxString OutputFolderFor(OutputKind kind, const wxString& subfolder)
{
    return subfolder.empty() ? OutputFolder(kind) : MadeFolder(OutputFolder(kind) + Separator() + subfolder);
}

bool OutputFolderMade(const wxString& folder)
{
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
