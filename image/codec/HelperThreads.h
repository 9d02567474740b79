#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

// The few threads scaling runs on besides the calling one.

// One thread per core it may keep busy (0: all of them), and never more
// than there are cores.
unsigned ThreadCount(unsigned cores);

// Up to `count` threads running `work`, joined when this goes. A thread that
// cannot be started leaves its share to the others.
class HelperThreads
{
public:
    HelperThreads(unsigned count, const std::function<void()>& work);
    ~HelperThreads();
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    std::size_t Count() const { return m_threads.size(); }

private:
    std::vector<std::thread> m_threads;
};

// Runs job(0) to job(count - 1) on the calling thread and threads - 1 more.
void RunOnThreads(unsigned threads, unsigned count, const std::function<void(unsigned)>& job);
