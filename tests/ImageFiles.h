#pragma once

#include <filesystem>
#include <optional>

#include <wx/string.h>

#include "common/SourceFile.h"
#include "image/FreeImageInclude.h"
#include "common/PixelSize.h"
#include "image/codec/ImageSize.h"

// Files the tests make and read with FreeImage by their path: the narrow
// functions off Windows, the wide ones (...U) on Windows, chosen by the
// width of the path's characters. The conversion reads only open files.
namespace freeimage_path
{
inline FREE_IMAGE_FORMAT TypeBySignature(const char* file)
{
    return FreeImage_GetFileType(file, 0);
}
inline FREE_IMAGE_FORMAT TypeBySignature(const wchar_t* file)
{
    return FreeImage_GetFileTypeU(file, 0);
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
} // namespace freeimage_path

// The format the file's signature gives; FIF_UNKNOWN when none matches.
inline FREE_IMAGE_FORMAT FileTypeBySignature(const std::filesystem::path& file)
{
    return freeimage_path::TypeBySignature(file.c_str());
}

inline FIBITMAP* LoadImageFile(FREE_IMAGE_FORMAT format, const std::filesystem::path& file, int flags)
{
    return freeimage_path::Load(format, file.c_str(), flags);
}

inline bool SaveImageFile(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, const std::filesystem::path& file, int flags)
{
    return freeimage_path::Save(format, bitmap, file.c_str(), flags) != FALSE;
}

// The size of the picture at path as the dialog's fields would show it: the
// worker's read, by the name's extension, of the file opened by its path.
inline std::optional<PixelSize> ImageSizeByExtension(const wxString& path)
{
    return ImageSizeByExtension(path, SourceFile::Open(path));
}
