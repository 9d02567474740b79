#pragma once

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/string.h>

#include "common/NativePath.h"

// A path written with "/" in the system's own separators, as the program
// builds its paths.
inline wxString NativeSeparators(wxString path)
{
    path.Replace("/", wxString(wxFILE_SEP_PATH));
    return path;
}

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder
{
public:
    TempFolder()
    {
        const wxString base = wxFileName::CreateTempFileName(wxFileName::GetTempDir() + "/quarbo");
        wxRemoveFile(base);
        wxFileName::Mkdir(base, 0777, wxPATH_MKDIR_FULL);
        m_path = base;
    }
    ~TempFolder() { wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const wxString& Path() const { return m_path; }
    // A path inside the folder; name may contain subfolders.
    wxString operator/(const wxString& name) const { return NativeSeparators(m_path + "/" + name); }

private:
    wxString m_path;
};

// A file's whole content, to check that it stayed byte for byte the same.
inline std::string FileBytes(const wxString& path)
{
    std::ifstream in(FileSystemPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream(FileSystemPath(path), std::ios::binary) << bytes;
}

// The folder of the running test program, next to which conversions write.
inline wxString FolderOfExecutable()
{
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}

// The program's own output folders, next to the test program, for tests that
// convert the way the program does. Emptied before and after each such test.
class ProgramOutput
{
public:
    ProgramOutput() { Clear(); }
    ~ProgramOutput() { Clear(); }
    ProgramOutput(const ProgramOutput&) = delete;
    ProgramOutput& operator=(const ProgramOutput&) = delete;

    static wxString Root() { return FolderOfExecutable() + "/Conversioni"; }
    static wxString Folder(const wxString& kind) { return Root() + "/" + kind; }
    static wxString File(const wxString& kind, const wxString& name) { return Folder(kind) + "/" + name; }

private:
    static void Clear() { wxFileName::Rmdir(Root(), wxPATH_RMDIR_RECURSIVE); }
};

// The names in a folder, to show that nothing but the expected files is left.
inline std::set<std::string> FolderEntries(const wxString& folder)
{
    std::set<std::string> names;
    wxDir directory(folder);
    wxString name;
    for (bool more =
             directory.IsOpened() && directory.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
         more; more = directory.GetNext(&name))
        names.insert(name.utf8_string());
    return names;
}
