/*
 * Walks a folder tree depth first with a stack of waiting folders instead of recursion. Next hands
 * out the files of the folder entered last and, when they run out, pops the next folder and calls
 * Enter, which refills the file list and pushes the subfolders. File system errors come back as
 * codes, so a folder that fails is recorded and the walk goes on.
 */
#include "common/FolderWalk.h"

#include <algorithm>
#include <system_error>

#include <wx/filename.h>

#include "common/NativePath.h"

namespace fs = std::filesystem;

namespace
{
// The folder's own name, also when it was given with a separator at its end.
fs::path FolderName(const fs::path& folder)
{
    // For "/home/foto/" filename() is empty, and the parent path "/home/foto" then gives "foto".
    const fs::path name = folder.filename();
    return name.empty() ? folder.parent_path().filename() : name;
}

wxString Below(const wxString& subfolder, const fs::path& name)
{
    return subfolder.empty() ? PathText(name) : subfolder + wxFILE_SEP_PATH + PathText(name);
}
} // namespace

FolderWalk::FolderWalk(const wxString& folder, Wanted wanted) : m_wanted(std::move(wanted))
{
    const fs::path path = FileSystemPath(folder);
    std::error_code error;
    m_root = fs::canonical(path, error);
    m_waiting.push_back({path, PathText(FolderName(path))});
}

std::optional<FolderWalk::Found> FolderWalk::Next()
{
    while (m_nextFile == m_files.size())
    {
        if (m_waiting.empty())
            return std::nullopt;
        // Moved out before the pop, since Enter pushes onto the same vector.
        const Folder folder = std::move(m_waiting.back());
        m_waiting.pop_back();
        Enter(folder);
    }
    const fs::path& file = m_files[m_nextFile++];
    return Found{PathText(file), m_subfolder};
}

bool FolderWalk::IsInside(const fs::path& target) const
{
    std::error_code error;
    const fs::path resolved = fs::canonical(target, error);
    // A broken link counts as outside, and so does every link when the root could not be resolved.
    if (error || m_root.empty())
        return false;
    // Compared part by part, so with the root /a/b the target /a/bc is outside.
    return std::mismatch(m_root.begin(), m_root.end(), resolved.begin(), resolved.end()).first == m_root.end();
}

void FolderWalk::Enter(const Folder& folder)
{
    m_files.clear();
    m_nextFile = 0;
    m_subfolder = folder.subfolder;
    std::vector<fs::path> subfolders;
    std::error_code error;
    fs::directory_iterator entries(folder.path, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
    {
        const fs::directory_entry& entry = *entries;
        const fs::path& path = entry.path();
        // A name that is not text cannot be handed on by name.
        if (IsPassedOver(path) || PathText(path.filename()).empty())
            continue;
        std::error_code kindError;
        // Asked first, because is_directory and is_regular_file follow links.
        if (entry.is_symlink(kindError))
        {
            if (IsInside(path) && fs::is_regular_file(path, kindError) && m_wanted(PathText(path.filename())))
                m_files.push_back(path);
        }
        else if (entry.is_directory(kindError))
            subfolders.push_back(path);
        else if (entry.is_regular_file(kindError) && m_wanted(PathText(path.filename())))
            m_files.push_back(path);
    }
    // The files listed before the error are still given.
    if (error)
        m_unreadable.push_back(PathText(folder.path));
    std::sort(m_files.begin(), m_files.end());
    // The first in name order is listed next: it goes last.
    std::sort(subfolders.rbegin(), subfolders.rend());
    // With subfolders a and b, b is pushed first and a popped first, so everything below a comes
    // before b.
    for (const fs::path& subfolder : subfolders)
        m_waiting.push_back({subfolder, Below(folder.subfolder, subfolder.filename())});
}
