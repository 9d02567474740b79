#pragma once

// The file dialog's current filter as the platform's own dialog applies it:
// its name, and whether it lists a file of a given name.

#include <string>

class wxFileDialog;

std::string FilterName(wxFileDialog* dialog);
bool FilterAccepts(wxFileDialog* dialog, const char* name);
