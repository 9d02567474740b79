#pragma once

#include <filesystem>

#include <wx/string.h>

// The path as the operating system's file functions take it: the file
// system's own bytes off Windows, the whole UTF-16 path on Windows (whose
// narrow functions would lose every letter outside the user's code page).
// The one place that conversion lives; c_str() gives char or wchar_t to match.
std::filesystem::path FileSystemPath(const wxString& path);

// True when both paths name the same existing file, however they are spelt
// (links, "..", another case on a case-insensitive file system).
bool IsSameFile(const wxString& a, const wxString& b);
