#include "gui/FileFilter.h"

#include <wx/arrstr.h>
#include <wx/filedlg.h>
#include <wx/tokenzr.h>

namespace
{
// wxMSW fills the list that GetPaths reads only from the system's dialog,
// which a test replaces. This names that private list through the rule that
// lets an explicit template instantiation name any member.
wxArrayString wxFileDialog::*PickedNames();

template <wxArrayString wxFileDialog::*Names>
struct PickedNamesAccess
{
    friend wxArrayString wxFileDialog::*PickedNames() { return Names; }
};
template struct PickedNamesAccess<&wxFileDialog::m_fileNames>;

// The description and the patterns of the filter the dialog has selected,
// from the "description|patterns|..." wildcard that the dialog hands to Windows.
wxArrayString CurrentFilter(wxFileDialog* dialog)
{
    const wxArrayString parts = wxStringTokenize(dialog->GetWildcard(), "|", wxTOKEN_RET_EMPTY_ALL);
    const size_t first = 2 * static_cast<size_t>(dialog->GetFilterIndex());
    wxArrayString filter;
    if (first + 1 < parts.size())
    {
        filter.push_back(parts[first]);
        filter.push_back(parts[first + 1]);
    }
    return filter;
}
} // namespace

std::string FilterName(wxFileDialog* dialog)
{
    const wxArrayString filter = CurrentFilter(dialog);
    return filter.empty() ? std::string() : filter[0].utf8_string();
}

// Windows matches the patterns of a filter without regard to case.
bool FilterAccepts(wxFileDialog* dialog, const char* name)
{
    const wxArrayString filter = CurrentFilter(dialog);
    if (filter.empty())
        return false;
    for (const wxString& pattern : wxStringTokenize(filter[1], ";"))
        if (wxMatchWild(pattern.Lower(), wxString::FromUTF8(name).Lower()))
            return true;
    return false;
}

std::string ChosenPathBytes(wxFileDialog* dialog)
{
    // Windows names are always text; only the path itself can be reported.
    wxArrayString paths;
    dialog->GetPaths(paths);
    return paths.empty() ? std::string() : paths[0].utf8_string();
}

void ChoosePath(wxFileDialog* dialog, const wxString& path)
{
    dialog->SetPath(path);
    dialog->*PickedNames() = wxArrayString(1, path);
}

void ChoosePathBytes(wxFileDialog* dialog, const std::string& bytes)
{
    ChoosePath(dialog, wxString::FromUTF8(bytes));
}
