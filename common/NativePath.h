#pragma once

#include <filesystem>

#include <wx/string.h>

// The path as the operating system's file functions take it: the file
// system's own bytes off Windows, the whole UTF-16 path on Windows (whose
// narrow functions would lose every letter outside the user's code page).
// The one place that conversion lives; c_str() gives char or wchar_t to match.
std::filesystem::path FileSystemPath(const wxString& path);
// The other way: a path the system gave, as text; empty when its bytes are
// not text in the file system's encoding.
wxString PathText(const std::filesystem::path& path);

// True when both paths name the same existing file, however they are spelt
// (links, "..", another case on a case-insensitive file system).
bool IsSameFile(const wxString& a, const wxString& b);

// True for a regular file (or a link to one). Only such files are given to
// the libraries: a FIFO would block their open until someone writes to it, a
// device could be read forever.
bool IsRegularFile(const wxString& path);
