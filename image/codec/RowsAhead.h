#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "common/BoundedQueue.h"
#include "image/FreeImageInclude.h"
#include "common/PixelSize.h"
#include "image/codec/ImageScaling.h"

// Pictures are read kBandRows rows at a time.
constexpr unsigned kBandRows = 32;

// A picture's rows as they are read, kBandRows at a time, taken band by band:
// with a core to spare, a thread of its own reads a few bands ahead of
// whoever takes them, so that decoding runs beside scaling; otherwise each
// band is read when it is taken.
class RowsAhead
{
public:
    RowsAhead(const RowSource& read, PixelSize size, bool ahead);
    ~RowsAhead();
    RowsAhead(const RowsAhead&) = delete;
    RowsAhead& operator=(const RowsAhead&) = delete;

    // The next `count` rows, which stay as they are until the next Take;
    // none once reading has failed.
    const BYTE* const* Take(unsigned count);

private:
    static constexpr std::size_t kBandsAhead = 3;

    struct Band
    {
        std::vector<BYTE> pixels;
        BYTE* rows[kBandRows];
        unsigned count = 0;
        bool complete = false;
    };

    bool Fill(Band& band);
    Band* ReadNow();
    void ReadAhead();
    Band* TakeFilled();

    const RowSource& m_read;
    const PixelSize m_size;
    std::vector<Band> m_bands;
    unsigned m_next = 0; // the next row to read, from the top
    // Bands go round: free to be read into, then filled, then taken, then
    // free again. Either queue can hold every band, so neither Push waits.
    BoundedQueue<Band*> m_free{kBandsAhead};
    BoundedQueue<Band*> m_filled{kBandsAhead};
    Band* m_taken = nullptr;
    std::atomic<bool> m_stopped{false};
    std::thread m_reader;
};
