#pragma once

#include <string>

#include <wx/string.h>

// FreeImage and libsndfile open files by narrow path off Windows: this is the
// path in the file system's own encoding, the one place that conversion lives.
std::string FileSystemPath(const wxString& path);

// True when both paths name the same existing file, however they are spelt
// (links, "..", another case on a case-insensitive file system).
bool IsSameFile(const wxString& a, const wxString& b);

// True for a regular file (or a link to one). Only such files are given to
// the libraries: a FIFO would block their open until someone writes to it, a
// device could be read forever.
bool IsRegularFile(const wxString& path);
