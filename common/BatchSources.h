#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/FolderWalk.h"

// What a batch's selection stands for, one file at a time: each picked file
// as it is, and in place of each picked folder the files of the batch's kind
// inside it and its subfolders, found only as they are asked for.
class BatchSources
{
public:
    using Source = FolderWalk::Found;

    BatchSources(const wxArrayString& picked, FolderWalk::Wanted wanted);

    // The next file; none once every picked file and folder is done.
    std::optional<Source> Next();

    // The folders that could not be read, so far.
    std::vector<wxString> Unreadable() const;

private:
    wxArrayString m_picked;
    FolderWalk::Wanted m_wanted;
    std::size_t m_nextPicked = 0;
    std::unique_ptr<FolderWalk> m_walk;
    std::vector<wxString> m_unreadable; // of the folders walked before the current one
};

// Whether a picked path is a folder, whose files then stand for it.
bool IsPickedFolder(const wxString& path);
