#pragma once

#include <cstdio>

#include "common/SourceFile.h"
#include "image/FreeImageInclude.h"
#include "image/ImageHeader.h"

// FreeImage reading a source through its open handle, never by its name.
namespace freeimage_source
{
inline unsigned DLL_CALLCONV Read(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0)
        return 0;
    return static_cast<unsigned>(static_cast<SourceFile*>(handle)->Read(buffer, std::size_t(size) * count) / size);
}

inline int DLL_CALLCONV Seek(fi_handle handle, long offset, int origin)
{
    auto* source = static_cast<SourceFile*>(handle);
    const std::int64_t base = origin == SEEK_CUR ? source->Tell() : origin == SEEK_END ? source->Size() : 0;
    return base >= 0 && source->Seek(base + offset) ? 0 : -1;
}

inline long DLL_CALLCONV Tell(fi_handle handle)
{
    return static_cast<long>(static_cast<SourceFile*>(handle)->Tell());
}

inline FreeImageIO Io()
{
    return FreeImageIO{Read, nullptr, Seek, Tell};
}
} // namespace freeimage_source

// The format the source's signature gives; FIF_UNKNOWN when none matches.
inline FREE_IMAGE_FORMAT FileTypeBySignature(SourceFile& source)
{
    FreeImageIO io = freeimage_source::Io();
    source.Seek(0);
    return FreeImage_GetFileTypeFromHandle(&io, &source, 0);
}

inline FIBITMAP* LoadImageFile(FREE_IMAGE_FORMAT format, SourceFile& source, int flags)
{
    FreeImageIO io = freeimage_source::Io();
    source.Seek(0);
    return FreeImage_LoadFromHandle(format, &io, &source, flags);
}

// The header readers' access to the source.
inline ReadAt ReaderOf(const SourceFile& source)
{
    return [&source](std::uint64_t offset, void* into, std::size_t size) { return source.ReadAt(offset, into, size); };
}
