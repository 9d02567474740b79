/*
 * Turns a selection of files and folders into a stream of single files. Next drains the current
 * walk before it moves on to the next picked path, so at most one folder is being walked at a
 * time.
 */
#include "common/BatchSources.h"

#include <wx/filename.h>

BatchSources::BatchSources(const wxArrayString& picked, FolderWalk::Wanted wanted)
    : m_picked(picked), m_wanted(std::move(wanted))
{
}

std::optional<BatchSources::Source> BatchSources::Next()
{
    for (;;)
    {
        if (m_walk)
        {
            if (std::optional<Source> found = m_walk->Next())
                return found;
            // The list belongs to the walk, so it is copied before reset destroys it; Unreadable
            // then finds no walk and counts nothing twice.
            m_unreadable.insert(m_unreadable.end(), m_walk->Unreadable().begin(), m_walk->Unreadable().end());
            m_walk.reset();
        }
        if (m_nextPicked == m_picked.size())
            return std::nullopt;
        const wxString& path = m_picked[m_nextPicked++];
        if (!IsPickedFolder(path))
            return Source{path, wxString()};
        m_walk = std::make_unique<FolderWalk>(path, m_wanted);
    }
}

std::vector<wxString> BatchSources::Unreadable() const
{
    std::vector<wxString> unreadable = m_unreadable;
    if (m_walk)
        unreadable.insert(unreadable.end(), m_walk->Unreadable().begin(), m_walk->Unreadable().end());
    return unreadable;
}

bool IsPickedFolder(const wxString& path)
{
    return !path.empty() && wxFileName::DirExists(path);
}
