#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/SourceFile.h"
#include "common/PixelSize.h"
#include "image/codec/ImageScaling.h"

// A JPEG decoded a few rows at a time, from the top, with libjpeg-turbo (the
// library FreeImage decodes JPEG with), set up as FreeImage's loader sets it
// up for the program: the accurate DCT and the given reduced scale. Its rows
// hold the pixels of FreeImage's load made 24-bit: colour in FreeImage's
// order of channels, grey in all three channels; CMYK and YCCK, which
// FreeImage only inverts, are turned into sRGB through their profile
// (CmykToSrgb.h). It reads only through the open source. A progressive
// JPEG's output pass may run in bands on several threads (JpegBands.h), with
// the same rows.
class JpegRows
{
public:
    // Decodes at 1/`scale` (1, 2, 4 or 8) of the stored size, on up to
    // `threads` threads. Where the output pass runs in bands, rows of colour
    // or grey are also scaled across to `width` there, when it is narrower
    // (RowsAcross). Null when the file's headers cannot be read.
    static std::unique_ptr<JpegRows> Open(const SourceFile& file, unsigned scale, unsigned threads = 1,
                                          unsigned width = 0);
    ~JpegRows();
    JpegRows(const JpegRows&) = delete;
    JpegRows& operator=(const JpegRows&) = delete;

    // The size of the decoded picture.
    PixelSize Size() const;
    // The width of the rows Read gives: Size().width, or the narrower one
    // they were scaled across to.
    unsigned RowWidth() const;
    // Whether the output pass runs in bands on several threads.
    bool InBands() const;
    // Whether the file holds CMYK (or YCCK), which the rows hold as sRGB.
    bool IsCmyk() const;
    // Decodes the next `count` rows into `rows`, each RowWidth() * 3 bytes.
    // False when the data is broken beyond what libjpeg mends.
    bool Read(unsigned count, std::uint8_t* const* rows);
    // The APPn and COM segments met after the first scan began (between the
    // scans of a progressive JPEG), as the bytes of a JPEG file: complete
    // once every row has been read.
    const std::vector<std::uint8_t>& LateMarkers() const;

    struct Decoder;

private:
    JpegRows(std::unique_ptr<Decoder> decoder, unsigned rowWidth);
    bool TakeOverFromBands();
    bool ReadAcross(unsigned count, std::uint8_t* const* rows);

    std::unique_ptr<Decoder> m_decoder;
    const unsigned m_rowWidth;
    // Once a band has failed: a whole row, and its scaling across.
    std::vector<std::uint8_t> m_wide;
    std::unique_ptr<RowsAcross> m_across;
};

// The size a JPEG's frame header declares, as libjpeg reads it: past the
// stray bytes between markers that its decoder skips too, and before it
// allocates anything for the frame. None when libjpeg cannot read the headers.
std::optional<PixelSize> JpegStoredSize(const SourceFile& file);
