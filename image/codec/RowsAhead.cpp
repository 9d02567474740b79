/*
 * Two queues pass a fixed set of band buffers between a reader thread and the caller of Take. Take
 * hands back the band it gave out before, then waits for the next filled one. Without a thread,
 * Take fills the first band itself, so m_next is touched by one thread only.
 */
#include "image/codec/RowsAhead.h"

#include <algorithm>
#include <optional>
#include <system_error>

// The reader is kept by reference and must outlive this object.
RowsAhead::RowsAhead(const RowSource& read, PixelSize size, bool ahead)
    : m_read(read), m_size(size), m_bands(ahead ? kBandsAhead : 1)
{
    for (Band& band : m_bands)
    {
        band.pixels.resize(std::size_t(size.width) * 3 * kBandRows);
        for (unsigned r = 0; r < kBandRows; ++r)
            band.rows[r] = band.pixels.data() + std::size_t(r) * size.width * 3;
        m_free.Push(&band);
    }
    if (!ahead)
        return;
    try
    {
        m_reader = std::thread([this] { ReadAhead(); });
    }
    catch (const std::system_error&)
    {
        // Each band is then read as it is taken.
    }
}

RowsAhead::~RowsAhead()
{
    // Set before the close, so that a reader that still pops a band leaves without filling it.
    m_stopped = true;
    m_free.Close();
    if (m_reader.joinable())
        m_reader.join();
}

const BYTE* const* RowsAhead::Take(unsigned count)
{
    Band* band = m_reader.joinable() ? TakeFilled() : ReadNow();
    if (!band || !band->complete || band->count != count)
        return nullptr;
    return band->rows;
}

bool RowsAhead::Fill(Band& band)
{
    // A picture of 70 rows comes as bands of 32, 32 and 6, and Take must ask for the same counts.
    band.count = std::min(kBandRows, m_size.height - m_next);
    m_next += band.count;
    band.complete = m_read(band.count, band.rows);
    return band.complete;
}

RowsAhead::Band* RowsAhead::ReadNow()
{
    if (m_next >= m_size.height)
        return nullptr;
    Fill(m_bands.front());
    return &m_bands.front();
}

void RowsAhead::ReadAhead()
{
    for (bool complete = true; complete && m_next < m_size.height;)
    {
        const std::optional<Band*> band = m_free.Pop();
        if (!band || m_stopped)
            return; // the taker is gone
        complete = Fill(**band);
        // A band that failed is passed on too: its complete flag makes Take return null.
        m_filled.Push(*band);
    }
    m_filled.Close();
}

// The band taken last goes back to be read over, and the next comes.
RowsAhead::Band* RowsAhead::TakeFilled()
{
    if (m_taken)
        m_free.Push(m_taken);
    m_taken = m_filled.Pop().value_or(nullptr);
    return m_taken;
}
