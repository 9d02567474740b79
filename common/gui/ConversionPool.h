#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/arrstr.h>

#include "common/gui/ConversionRun.h"

// The conversions of one run, each in its own worker, driven from the
// window's thread: each call of Advance() collects the finished ones, takes
// new ones from its source and starts the next while fewer than the limit
// are running. The source is asked for enough to keep every worker busy
// first, then for more for a moment, so that the count of files found grows
// while they convert; a walk of a large folder thus never comes before the
// first conversion. The limit it is given is also the number of cores the
// running conversions share; they share one memory budget too, which may
// let fewer run at once, each on more cores, and a file that fails within
// its share is tried again alone at the end. Each worker is supervised by a
// thread of its own, which only waits for it.
class ConversionPool
{
public:
    ConversionPool(ConversionSource source, size_t limit);
    ConversionPool(std::vector<PlannedConversion> conversions, size_t limit);
    // Ends what still runs and waits for it.
    ~ConversionPool();
    ConversionPool(const ConversionPool&) = delete;
    ConversionPool& operator=(const ConversionPool&) = delete;

    // True once every conversion has ended or been stopped.
    bool Advance();
    // Ends every running worker at once and starts no more.
    void Cancel();
    // Waits until a worker ends, or at most `longest`: a worker that ended
    // since the last wait ends it at once.
    void AwaitEnd(std::chrono::milliseconds longest);
    // Calls `wake` from the thread of each worker that ends, so that the
    // window's thread can advance at once instead of at its next tick; an
    // empty `wake` stops the calls. It must not call back into the pool.
    void WakeOnEnd(std::function<void()> wake);
    bool Cancelled() const { return m_cancelled; }

    // The conversions found so far, and whether the source may give more.
    size_t Total() const { return m_slots.size(); }
    bool StillFinding() const { return !m_sourceDone; }
    size_t Ended() const;
    // The names of the files being converted now.
    wxArrayString RunningNames() const;
    // How far the whole run is, from 0 to 1.
    double Fraction() const;

    std::vector<FileResult> Results() const;

    // How many conversions run at once, and the most memory each may take.
    size_t AtOnce() const { return m_limit; }
    std::uint64_t MemoryEach() const { return m_memoryEach; }
    // The most a file that failed within its share is given, tried again
    // alone.
    std::uint64_t MemoryAlone() const { return m_memoryAlone; }

private:
    struct Slot;
    void Start(Slot& slot, unsigned cores, std::uint64_t memory);
    bool FailedForItsShare(const Slot& slot) const;
    void StartAlone();
    // Takes the source's next conversion; false when it has no more.
    bool Find();
    // Finds until `count` wait to be started, or the source is done.
    void FindWaiting(size_t count);
    void FindAheadFor(std::chrono::steady_clock::duration budget);
    size_t Waiting() const { return m_slots.size() - m_next; }
    // The cores a conversion started now may keep busy.
    unsigned CoresEach(size_t running) const;
    void ShareMemory(std::uint64_t budget);
    // The least memory each of `atOnce` workers sharing the cores needs.
    std::uint64_t FloorOfEach(size_t atOnce) const;
    void TellEnded();

    ConversionSource m_source;
    bool m_sourceDone = false;
    std::vector<std::unique_ptr<Slot>> m_slots;
    size_t m_limit;
    // The width the run was given: the cores its conversions share.
    size_t m_cores;
    std::uint64_t m_memoryEach = 0;
    std::uint64_t m_memoryAlone = 0;
    // Files to try again alone, once the others are done.
    std::deque<Slot*> m_alone;
    size_t m_next = 0;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_endMutex;
    std::condition_variable m_endSignal;
    bool m_endSeen = false;
    std::function<void()> m_wake;
};
