#pragma once

// The file dialog as the platform's own dialog sees it: its current filter's
// name, whether that filter lists a file of a given name, and the file it has
// selected, as the file system's bytes (which need not be valid text), which
// a test may also set.

#include <string>

class wxFileDialog;

std::string FilterName(wxFileDialog* dialog);
bool FilterAccepts(wxFileDialog* dialog, const char* name);
std::string ChosenPathBytes(wxFileDialog* dialog);
void ChoosePathBytes(wxFileDialog* dialog, const std::string& bytes);
