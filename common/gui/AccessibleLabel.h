#pragma once

class wxStaticText;
class wxWindow;

// Makes the label the control's name for screen readers: a field or a list
// is then announced with the text that stands above it on the screen. The
// label must be created just before its control.
void NameByLabel(wxStaticText* label, wxWindow* control);
