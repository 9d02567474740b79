/*
 * Builds a fixed-size modal box entirely in its constructor: a logo on the left, the version text
 * above a link on the right, with no handler or state of its own.
 */
#include "app/Info.h"

#include <wx/bmpbndl.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "common/gui/Artwork.h"
#include "common/gui/DialogKeys.h"
#include "common/gui/ProgramIcons.h"
#include "common/gui/WindowLayout.h"

Info::Info(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Informazioni", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    SetIcons(ProgramIcons());
    SizeWithinDisplay(this, wxSize(400, 200));
    wxWindow* panel = NewContentPanel(this);
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* logo = new wxStaticBitmap(panel, wxID_ANY, LogoPicture(), wxDefaultPosition, wxDefaultSize, 0);
    auto* link = new wxHyperlinkCtrl(panel, wxID_ANY, "Sito Quarbo", QUARBO_SITE_URL);
    // The three pieces are joined at compile time, so QUARBO_VERSION has to be a string literal; a
    // variable would not build here.
    auto* version = new wxStaticText(panel, wxID_ANY, "Versione " QUARBO_VERSION "\n\nSviluppato da Fenwarto",
                                     wxDefaultPosition, wxDefaultSize, 0);

    column->Add(version, 0, wxALL, FromDIP(5));
    column->Add(link, 0, wxALL, FromDIP(5));
    outer->Add(logo, 0, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(15));
    outer->Add(column, 0, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(15));

    // The panel owns the sizers from here on, so neither is deleted by hand.
    panel->SetSizer(outer, true);
    CloseOnEscape(this);
}
