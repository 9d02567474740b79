#pragma once

// The file dialog as the platform's own dialog sees it: its current filter's
// name, whether that filter lists a file of a given name, and the file it has
// selected, as the file system's bytes (which need not be valid text), which
// a test may also set. ChoosePath selects a file as the user's pick would,
// for the dialog's GetPaths to report.

#include <string>

class wxFileDialog;
class wxString;

std::string FilterName(wxFileDialog* dialog);
bool FilterAccepts(wxFileDialog* dialog, const char* name);
std::string ChosenPathBytes(wxFileDialog* dialog);
void ChoosePathBytes(wxFileDialog* dialog, const std::string& bytes);
void ChoosePath(wxFileDialog* dialog, const wxString& path);
