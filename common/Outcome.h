#pragma once

#include <wx/string.h>

// What a conversion ends with: the one message box the user sees.
struct Outcome
{
    wxString caption;
    wxString text;
    long icon; // wxICON_ERROR, wxICON_WARNING or wxICON_INFORMATION
};

inline bool operator==(const Outcome& a, const Outcome& b)
{
    return a.caption == b.caption && a.text == b.text && a.icon == b.icon;
}
