#include "app/Info.h"

#include <wx/bmpbndl.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "common/gui/ProgramIcons.h"

#include "logo.xpm"

Info::Info(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Informazioni", wxDefaultPosition, wxSize(400, 200), wxDEFAULT_DIALOG_STYLE)
{
    SetIcons(ProgramIcons());
    auto* panel = new wxPanel(this);
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* logo = new wxStaticBitmap(panel, wxID_ANY, wxBitmapBundle(wxBitmap(logo_xpm)),
                                    wxDefaultPosition, wxDefaultSize, 0);
    auto* link = new wxHyperlinkCtrl(panel, wxID_ANY, "Sito Quarbo", QUARBO_SITE_URL);
    auto* version = new wxStaticText(panel, wxID_ANY, "Versione " QUARBO_VERSION "\n\nSviluppato da Fenwarto",
                                     wxDefaultPosition, wxDefaultSize, 0);

    column->Add(version, 0, wxALL, 5);
    column->Add(link, 0, wxALL, 5);
    outer->Add(logo, 0, wxALL | wxALIGN_CENTER_VERTICAL, 15);
    outer->Add(column, 0, wxALL | wxALIGN_CENTER_VERTICAL, 15);

    panel->SetSizer(outer, true);
}
