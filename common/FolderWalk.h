#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <wx/string.h>

// The files inside a folder and its subfolders, found one at a time as the
// caller asks for them, so that a batch can start on the first file of a
// folder of thousands before the rest are even listed.
//
// - Hidden files and folders are skipped (a leading dot everywhere, the
//   hidden or system attribute on Windows).
// - Links are never followed out of the folder: a link to a file inside it
//   counts as that file under the link's name; a link to anything outside,
//   and a link to a folder anywhere, is passed over (the latter also keeps a
//   link to a parent from walking in circles). On Windows every reparse
//   point (links and junctions alike) is passed over.
// - A subfolder that cannot be read is passed over and kept in a list.
// - Each folder is listed in name order, its files before its subfolders, so
//   that two walks of the same tree find its files in the same order.
class FolderWalk
{
public:
    // Whether a file, by its name, is one the walk gives.
    using Wanted = std::function<bool(const wxString& name)>;

    struct Found
    {
        wxString path;
        // Where its result goes below the kind's output folder: the walked
        // folder's name, then the subfolders down to the file, joined with
        // the system's separator.
        wxString subfolder;
    };

    FolderWalk(const wxString& folder, Wanted wanted);

    // The next file wanted; none once the whole tree is walked.
    std::optional<Found> Next();

    // The folders that could not be read, as paths, in the order met.
    const std::vector<wxString>& Unreadable() const { return m_unreadable; }

private:
    struct Folder
    {
        std::filesystem::path path;
        wxString subfolder;
    };

    // Lists a folder: its wanted files become the ones Next gives, its
    // subfolders wait to be listed after them.
    void Enter(const Folder& folder);
    bool IsInside(const std::filesystem::path& target) const;

    Wanted m_wanted;
    std::filesystem::path m_root; // as the system resolves it, links and all
    // Still to be listed, the next one last.
    std::vector<Folder> m_waiting;
    wxString m_subfolder;
    std::vector<std::filesystem::path> m_files;
    std::size_t m_nextFile = 0;
    std::vector<wxString> m_unreadable;
};

// Whether the walk passes over a folder's entry whatever it is: one hidden
// from its user, and on Windows a reparse point; one part per system
// (FolderWalkPosix.cpp, FolderWalkWindows.cpp).
bool IsPassedOver(const std::filesystem::path& entry);
