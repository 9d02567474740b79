#include "image/ImageSize.h"

#include "image/FreeImageInclude.h"

#include "common/NativePath.h"
#include "image/FreeImageBitmap.h"

std::optional<PixelSize> ImageSizeByExtension(const wxString& path)
{
    const std::string file = FileSystemPath(path);
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(file.c_str());
    // Only the header is needed: skip decoding the pixels wherever the format allows.
    const int flags = FreeImage_FIFSupportsNoPixels(format) ? FIF_LOAD_NOPIXELS : 0;
    const FreeImageBitmap bitmap(FreeImage_Load(format, file.c_str(), flags));
    if (!bitmap)
        return std::nullopt;
    return PixelSize{FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get())};
}
