#pragma once

#include <filesystem>

#include "image/FreeImageInclude.h"

// FreeImage's functions that take a file name, for the platform's own path:
// the narrow ones off Windows, the wide ones (...U) on Windows, chosen by the
// width of the path's characters. Nothing else calls them by name.
namespace freeimage_file
{
inline FREE_IMAGE_FORMAT TypeBySignature(const char* file)
{
    return FreeImage_GetFileType(file, 0);
}
inline FREE_IMAGE_FORMAT TypeBySignature(const wchar_t* file)
{
    return FreeImage_GetFileTypeU(file, 0);
}
inline FREE_IMAGE_FORMAT TypeByName(const char* file)
{
    return FreeImage_GetFIFFromFilename(file);
}
inline FREE_IMAGE_FORMAT TypeByName(const wchar_t* file)
{
    return FreeImage_GetFIFFromFilenameU(file);
}
inline FIBITMAP* Load(FREE_IMAGE_FORMAT format, const char* file, int flags)
{
    return FreeImage_Load(format, file, flags);
}
inline FIBITMAP* Load(FREE_IMAGE_FORMAT format, const wchar_t* file, int flags)
{
    return FreeImage_LoadU(format, file, flags);
}
inline BOOL Save(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, const char* file, int flags)
{
    return FreeImage_Save(format, bitmap, file, flags);
}
inline BOOL Save(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, const wchar_t* file, int flags)
{
    return FreeImage_SaveU(format, bitmap, file, flags);
}
} // namespace freeimage_file

// The format the file's signature gives; FIF_UNKNOWN when none matches.
inline FREE_IMAGE_FORMAT FileTypeBySignature(const std::filesystem::path& file)
{
    return freeimage_file::TypeBySignature(file.c_str());
}

// The format the file name's extension gives; FIF_UNKNOWN when none matches.
inline FREE_IMAGE_FORMAT FileTypeByName(const std::filesystem::path& file)
{
    return freeimage_file::TypeByName(file.c_str());
}

inline FIBITMAP* LoadImageFile(FREE_IMAGE_FORMAT format, const std::filesystem::path& file, int flags)
{
    return freeimage_file::Load(format, file.c_str(), flags);
}

inline bool SaveImageFile(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, const std::filesystem::path& file, int flags)
{
    return freeimage_file::Save(format, bitmap, file.c_str(), flags) != FALSE;
}
