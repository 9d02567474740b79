#pragma once

#include <cstdint>
#include <vector>

#include "common/SourceFile.h"
#include "image/FreeImageInclude.h"
#include "image/codec/ImageHeader.h"

// A source as FreeImage reads it: the bytes of the open file, never a name.
// The stream may begin with bytes of its own in place of the file's first
// ones, so that a header FreeImage does not know can be shown to it in a form
// it does: the stream is `head`, then the file from `resumeAt` on.
class SourceStream
{
public:
    explicit SourceStream(const SourceFile& file, std::vector<std::uint8_t> head = {}, std::uint64_t resumeAt = 0);

    // The format FreeImage recognises from the first bytes; FIF_UNKNOWN when none.
    FREE_IMAGE_FORMAT Type();
    // Decodes from the start of the stream; null when FreeImage cannot.
    FIBITMAP* Load(FREE_IMAGE_FORMAT format, int flags);

    std::size_t Read(void* into, std::size_t size);
    bool Seek(std::int64_t position);
    std::int64_t Tell() const { return m_position; }
    std::int64_t Size() const;
    // How many reads in a row, up to the last one, gave nothing.
    unsigned EmptyReadsInARow() const { return m_emptyReads; }

private:
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t size) const;

    const SourceFile& m_file;
    std::vector<std::uint8_t> m_head;
    std::uint64_t m_resumeAt;
    std::int64_t m_position = 0;
    unsigned m_emptyReads = 0;
};

// The stream FreeImage reads the file in the given format through: the file
// as it is, or, for a BMP with a header FreeImage refuses, the same file with
// the classic header in its place.
SourceStream StreamForFreeImage(FREE_IMAGE_FORMAT format, const SourceFile& file);

// The header readers' view of an open file.
ReadAt ReadFromSource(const SourceFile& file);
