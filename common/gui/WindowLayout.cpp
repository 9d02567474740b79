#include "common/gui/WindowLayout.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

namespace
{
constexpr int kScrollStep = 10;

wxFont FontOfSize(int points)
{
    return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}
} // namespace

wxFont TitleFont()
{
    return FontOfSize(20);
}

wxFont LabelFont()
{
    return FontOfSize(12);
}

void SizeWithinDisplay(wxTopLevelWindow* window, const wxSize& usualSize)
{
    // A dialog opens over its parent, so the parent's display is the one it
    // will be on; a window without parent is placed on its own.
    const wxWindow* placed = window->GetParent() ? window->GetParent() : window;
    wxSize size = window->FromDIP(usualSize);
    size.DecTo(wxDisplay(placed).GetClientArea().GetSize());
    window->SetSize(size);
    // Centred over the parent, but never past the work area's edges: left to
    // itself, Windows (and Wine) may cascade a dialog down past the bottom.
    window->CentreOnParent();
}

wxScrolledWindow* NewContentPanel(wxWindow* window)
{
    auto* panel = new wxScrolledWindow(window);
    panel->SetScrollRate(panel->FromDIP(kScrollStep), panel->FromDIP(kScrollStep));
    return panel;
}

void SetColumn(wxWindow* panel, std::initializer_list<ColumnItem> items)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (const ColumnItem& item : items)
    {
        if (!item.beside)
        {
            column->Add(item.control, 0, item.sides | wxALIGN_CENTER_HORIZONTAL, panel->FromDIP(item.space));
            continue;
        }
        // As wide on the left as on the right: the control stays at the centre.
        const int gap = panel->FromDIP(kBesideGap);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->AddSpacer(item.beside->GetSize().x + gap);
        row->Add(item.control);
        row->AddSpacer(gap);
        row->Add(item.beside);
        column->Add(row, 0, item.sides | wxALIGN_CENTER_HORIZONTAL, panel->FromDIP(item.space));
    }
    panel->SetSizer(column, true);
}

void RelayoutColumn(wxWindow* panel)
{
    panel->FitInside();
    panel->Layout();
}
