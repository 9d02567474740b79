#pragma once

#include <filesystem>

#include "image/FreeImageInclude.h"

// FreeImage's functions that take a file name, for the platform's own path:
// the narrow ones off Windows, the wide ones (...U) on Windows, chosen by the
// width of the path's characters. Nothing else calls them by name. The
// conversion reads only open files: only a name's extension is asked here.
namespace freeimage_file
{
inline FREE_IMAGE_FORMAT TypeByName(const char* file)
{
    return FreeImage_GetFIFFromFilename(file);
}
inline FREE_IMAGE_FORMAT TypeByName(const wchar_t* file)
{
    return FreeImage_GetFIFFromFilenameU(file);
}
} // namespace freeimage_file

// The format the file name's extension gives; FIF_UNKNOWN when none matches.
inline FREE_IMAGE_FORMAT FileTypeByName(const std::filesystem::path& file)
{
    return freeimage_file::TypeByName(file.c_str());
}
