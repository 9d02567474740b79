#pragma once

#include <string>

#include <wx/string.h>

// FreeImage and libsndfile open files by narrow path off Windows: this is the
// path in the file system's own encoding, the one place that conversion lives.
std::string FileSystemPath(const wxString& path);

// True when both paths name the same existing file, however they are spelt
// (links, "..", another case on a case-insensitive file system).
bool IsSameFile(const wxString& a, const wxString& b);
