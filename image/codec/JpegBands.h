#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "image/codec/HelperThreads.h"
#include "image/codec/ImageScaling.h"
#include "image/codec/JpegErrorJump.h"

// The output pass of a progressive JPEG (inverse DCT, upsampling, colour),
// run in bands of rows on several threads once libjpeg has read every
// coefficient. Each band's decompressor reads a frame of the band's height
// in buffered-image mode, takes the band's coefficients, with a row of MCUs
// above and below it, into its coefficient arrays, and runs the output pass
// on them; only the band's own rows are kept, and the rows around them give
// its edges the same upsampling as the whole picture's. The rows are those of
// the whole picture's own output pass, which runs the same code on the same
// coefficients.

// Where each row of blocks of each component lies in the coefficients
// libjpeg read, from the top, the rows that pad the last MCU row included.
using JpegBlockRows = std::vector<std::vector<JBLOCKROW>>;

// Whether the output pass of the JPEG whose headers `whole` has read, set up
// for its output, is run in bands on `threads` threads: a progressive JPEG of
// 8-bit samples, tall enough for two bands, on enough threads for the bands
// to pay.
bool SuitsJpegBands(const jpeg_decompress_struct& whole, unsigned threads);

// Whether every scan of every coefficient has been read: otherwise libjpeg
// smooths the blocks whose coefficients are missing, across the bands.
bool HasEveryCoefficient(const jpeg_decompress_struct& whole);

// Space for the rows of blocks of every component of `whole`.
JpegBlockRows BlockRowsOf(const jpeg_decompress_struct& whole);

// Fills `rows`, sized by BlockRowsOf, from libjpeg's coefficient arrays.
// Calls into libjpeg: within the setjmp of the caller's call into libjpeg.
void FindBlockRows(jpeg_decompress_struct& whole, jvirt_barray_ptr* coefficients, JpegBlockRows& rows);

// Grey samples made 24-bit, as FreeImage makes them.
void GreyToBytes(const JSAMPLE* grey, std::uint8_t* out, unsigned width);

class JpegBands
{
public:
    // `whole` has read every coefficient (jpeg_read_coefficients, with its
    // output size computed first) and is left untouched until this goes.
    // With a `width` (not 0), the rows of colour or grey are made 24-bit and
    // scaled across to it (RowsAcross) on the bands' threads.
    JpegBands(jpeg_decompress_struct& whole, JpegBlockRows blockRows, unsigned threads, unsigned width);
    ~JpegBands();
    JpegBands(const JpegBands&) = delete;
    JpegBands& operator=(const JpegBands&) = delete;

    // The next row from the top, output_width * output_components samples
    // (or the width's 24-bit row), valid until the next call; null when a
    // band could not be decoded.
    const JSAMPLE* NextRow();

    struct Coding;
    struct Layout
    {
        jpeg_decompress_struct* whole;
        JpegBlockRows blockRows;
        unsigned mcuRows;      // of the whole picture
        unsigned mcuHeight;    // in stored rows
        unsigned bandMcuRows;  // each band's own, but the last band's
        unsigned outputPerMcu; // rows of output per row of MCUs
        std::size_t rowSize;   // in samples, as decoded
        unsigned width;        // scaled across to; 0: as decoded
        std::size_t RowSize() const { return width ? std::size_t(width) * 3 : rowSize; }

        unsigned Bands() const { return (mcuRows + bandMcuRows - 1) / bandMcuRows; }
        unsigned FirstRow(unsigned band) const;
        unsigned RowCount(unsigned band) const;
    };

    // A sequential JPEG of the whole picture's frame, `height` rows high.
    struct Frame
    {
        unsigned height;
        std::vector<JOCTET> bytes;
    };

private:
    static constexpr unsigned kNoBand = ~0u;

    struct Slot
    {
        std::vector<JSAMPLE> rows; // as decoded, or scaled across
        unsigned band = kNoBand;   // whose rows `pixels` holds
        bool decoded = false;
    };

    bool Startable(unsigned band) const;
    void Work();
    void Decode(unsigned band, Coding& coding);
    void ScaleAcross(unsigned end, Coding& coding, Slot& slot) const;
    const Slot* TakeBand(unsigned band);

    static std::vector<Frame> WriteFrames(const Layout& layout, Coding& coding);

    const Layout m_layout;
    // The reader's own, for the frames and the bands it decodes itself.
    std::unique_ptr<Coding> m_readerCoding;
    const std::vector<Frame> m_frames;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_nextToDecode = 0;
    unsigned m_taken = 0; // bands the reader is done with
    bool m_stopped = false;
    const Slot* m_current = nullptr;
    unsigned m_currentBand = 0;
    unsigned m_rowInBand = 0;
    bool m_failed = false;
    HelperThreads m_helpers; // last: stopped before anything they use goes
};
