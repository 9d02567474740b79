/*
 * Shares numbered jobs between the calling thread and helpers, each taking the next index from one
 * atomic counter, so fewer helpers only means more jobs for the rest.
 */
#include "image/codec/HelperThreads.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#include "common/UsableCores.h"

unsigned ThreadCount(unsigned cores)
{
    const unsigned available = UsableCores();
    return cores == 0 ? available : std::min(cores, available);
}

HelperThreads::HelperThreads(unsigned count, const std::function<void()>& work)
{
    for (unsigned i = 0; i < count; ++i)
    {
        try
        {
            m_threads.emplace_back(work);
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
}

HelperThreads::~HelperThreads()
{
    for (std::thread& thread : m_threads)
        thread.join();
}

void RunOnThreads(unsigned threads, unsigned count, const std::function<void(unsigned)>& job)
{
    std::atomic<unsigned> next{0};
    const auto work = [&] {
        for (unsigned index; (index = next++) < count;)
            job(index);
    };
    // `threads` counts the caller, so it must be at least 1. Declared last, the helpers are joined
    // before the counter and lambda they use go.
    const HelperThreads helpers(threads - 1, work);
    work();
}
