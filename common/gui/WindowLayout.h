#pragma once

#include <initializer_list>

#include <wx/defs.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/scrolwin.h>

class wxTopLevelWindow;
class wxWindow;

// What the program's windows share in their layout: their two fonts, their
// size on the screen, the panel that holds their controls and the column in
// which the controls stand. Sizes and spaces are in device-independent
// pixels, so that the windows keep their proportions at any display scaling.

// Headings.
wxFont TitleFont();
// Labels and the main window's task buttons.
wxFont LabelFont();

// Gives a top-level window its usual size, or the work area of its display
// where that is smaller, and centres it over its parent (or the screen) within
// that work area: no window is larger than the screen it opens on (a small
// laptop screen, a large scaling) or reaches past it, so none has controls out
// of reach.
void SizeWithinDisplay(wxTopLevelWindow* window, const wxSize& usualSize);

// The one panel that holds a window's controls and covers the window. Where
// the window had to be made smaller than its content, it scrolls, showing its
// scroll bars only then.
wxScrolledWindow* NewContentPanel(wxWindow* window);

// One control of a column and the space above it (or around it, for sides wxALL).
struct ColumnItem
{
    wxWindow* control;
    int space;
    int sides = wxTOP;
    // A control that stands to its right, kBesideGap apart, the column's
    // control itself staying centred.
    wxWindow* beside = nullptr;
};

constexpr int kBesideGap = 10;

// Lays out a panel's controls as one column at its top, each centred across.
void SetColumn(wxWindow* panel, std::initializer_list<ColumnItem> items);

// Lays the column out again after one of its controls changed its size.
void RelayoutColumn(wxWindow* panel);
