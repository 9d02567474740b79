#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <wx/arrstr.h>

#include "common/gui/ConversionRun.h"

// The conversions of one run, each in its own worker, driven from the
// window's thread: each call of Advance() collects the finished ones and
// starts the next while fewer than the limit are running. The limit is also
// the number of cores the running conversions share, and they share one
// memory budget. Each worker is
// supervised by a thread of its own, which only waits for it.
class ConversionPool
{
public:
    ConversionPool(std::vector<PlannedConversion> conversions, size_t limit);
    // Ends what still runs and waits for it.
    ~ConversionPool();
    ConversionPool(const ConversionPool&) = delete;
    ConversionPool& operator=(const ConversionPool&) = delete;

    // True once every conversion has ended or been stopped.
    bool Advance();
    // Ends every running worker at once and starts no more.
    void Cancel();
    bool Cancelled() const { return m_cancelled; }

    size_t Total() const { return m_slots.size(); }
    size_t Ended() const;
    // The names of the files being converted now.
    wxArrayString RunningNames() const;
    // How far the whole run is, from 0 to 1.
    double Fraction() const;

    std::vector<FileResult> Results() const;

    // How many conversions run at once, and the most memory each may take.
    size_t AtOnce() const { return m_limit; }
    std::uint64_t MemoryEach() const { return m_memoryEach; }

private:
    struct Slot;
    void Start(Slot& slot, unsigned cores);
    // The cores a conversion started now may keep busy.
    unsigned CoresEach(size_t running) const;
    void ShareMemory(std::uint64_t budget);

    std::vector<std::unique_ptr<Slot>> m_slots;
    size_t m_limit;
    std::uint64_t m_memoryEach = 0;
    size_t m_next = 0;
    std::atomic<bool> m_cancelled{false};
};
