#pragma once

#include <wx/dialog.h>

// The about box: logo, version and a link to the maker's site.
class Info : public wxDialog
{
public:
    explicit Info(wxWindow* parent);
};
