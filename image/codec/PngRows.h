#pragma once

#include <cstdint>
#include <memory>

#include "common/PixelSize.h"
#include "common/SourceFile.h"
#include "image/FreeImageInclude.h"

// A PNG decoded a few rows at a time, from the top, with libpng set up as
// FreeImage's loader sets it up (the same transformations, gamma included,
// and the same tolerance of errors), its rows made 24-bit as the program
// makes FreeImage's bitmap of it for a target without transparency: indexed
// pixels through the bitmap's palette, alpha flattened onto white as
// FreeImage_Composite flattens it. It takes 8 bits per sample, not
// interlaced; it reads only through the open source. Where FreeImage's
// loader has libpng change no sample (no gamma correction, no tRNS colour),
// the image data is inflated here, with a thread of its own when `ahead`,
// and unfiltered as the rows are read; such a file is taken only if it is
// whole and has nothing but texts, time and EXIF after its pixels.
class PngRows
{
public:
    // `header` is FreeImage's header-only load of the same file, whose
    // palette and transparency table give indexed pixels their colour. Null
    // when the file is of a kind this does not take, or does not match it.
    static std::unique_ptr<PngRows> Open(const SourceFile& file, FIBITMAP* header, bool ahead);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    PixelSize Size() const;
    // Decodes the next `count` rows into `rows`, each Size().width * 3 bytes,
    // and, with the last, the chunks after the pixels. False when libpng
    // gives up, where FreeImage's load would fail, and for a file that is
    // not taken after all, which FreeImage's load then reads.
    bool Read(unsigned count, std::uint8_t* const* rows);
    // Puts on `bitmap` the texts and time FreeImage's loader reads from the
    // whole file, those after the pixels included: complete once every row
    // has been read.
    void PutTextsOn(FIBITMAP* bitmap) const;

    struct Decoder;

private:
    explicit PngRows(std::unique_ptr<Decoder> decoder);

    std::unique_ptr<Decoder> m_decoder;
};
