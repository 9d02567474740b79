#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "common/BoundedQueue.h"
#include "common/SourceFile.h"

// The filtered rows of a PNG, inflated from its IDAT chunks with zlib a few
// bands ahead, on a thread of their own where one may run, so that
// inflating runs beside unfiltering. It is strict where libpng is lenient:
// it takes only a file whose every CRC is right, whose stream ends with its
// last row and which has only chunks of text, time or EXIF between its
// image data and IEND; it refuses every other, which FreeImage's load then
// reads.
class PngImageData
{
public:
    // The image data begins at `start`, just past the type of the first
    // IDAT chunk, `length` bytes long; each row is `rowBytes` long, its
    // filter type first.
    PngImageData(const SourceFile& file, std::uint64_t start, std::uint32_t length, std::size_t rowBytes,
                 unsigned height, bool ahead);
    ~PngImageData();
    PngImageData(const PngImageData&) = delete;
    PngImageData& operator=(const PngImageData&) = delete;

    // The next filtered row, which stays as it is until the next call; null
    // once the data is refused.
    const std::uint8_t* Next();
    // The chunks between the image data and IEND, whole, as in the file:
    // complete once every row has been taken.
    const std::vector<std::uint8_t>& LateChunks() const;

    struct Inflater;

private:
    static constexpr std::size_t kBands = 3;
    static constexpr unsigned kBandRows = 32;

    struct Band
    {
        std::vector<std::uint8_t> rows;
        unsigned count = 0;
        bool taken = false; // as far as the file is still taken
    };

    bool Fill(Band& band);
    Band* InflateNow();
    void InflateAhead();

    std::unique_ptr<Inflater> m_inflater;
    const std::size_t m_rowBytes;
    const unsigned m_height;
    unsigned m_inflated = 0; // rows, from the top
    std::vector<std::uint8_t> m_late;
    std::vector<Band> m_bands;
    Band* m_current = nullptr;
    unsigned m_nextInBand = 0;
    // Bands go round as RowsAhead's do: free, filled, taken, free again.
    BoundedQueue<Band*> m_free{kBands};
    BoundedQueue<Band*> m_filled{kBands};
    std::atomic<bool> m_stopped{false};
    std::thread m_thread;
};
