#include "gui/FileFilter.h"

#include <wx/arrstr.h>
#include <wx/filedlg.h>
#include <wx/tokenzr.h>

namespace
{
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
    return dialog->GetPath().utf8_string();
}

void ChoosePathBytes(wxFileDialog* dialog, const std::string& bytes)
{
    dialog->SetPath(wxString::FromUTF8(bytes));
}
