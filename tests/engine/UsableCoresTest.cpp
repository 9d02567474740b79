#include <thread>

#include <gtest/gtest.h>

#include "common/UsableCores.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace
{
#ifdef _WIN32
// The process's mask: Windows has no mask a thread could ask for its own.
bool HoldToFirstCores(unsigned count)
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return false;
    DWORD_PTR held = 0;
    for (unsigned bit = 0, kept = 0; bit < sizeof held * 8 && kept < count; ++bit)
        if (process & (DWORD_PTR(1) << bit))
            held |= DWORD_PTR(1) << bit, ++kept;
    return SetProcessAffinityMask(GetCurrentProcess(), held) != 0;
}

void Release()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        SetProcessAffinityMask(GetCurrentProcess(), system);
}
#else
// The calling thread's mask, which the process's own threads and children
// inherit.
bool HoldToFirstCores(unsigned count)
{
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof mask, &mask) != 0)
        return false;
    cpu_set_t held;
    CPU_ZERO(&held);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && unsigned(kept) < count; ++cpu)
        if (CPU_ISSET(cpu, &mask))
            CPU_SET(cpu, &held), ++kept;
    return sched_setaffinity(0, sizeof held, &held) == 0;
}

void Release() {}
#endif
} // namespace

// `taskset -c 0,1` on a many-core machine leaves the program two cores, and
// it runs as many workers, and threads in each, as a two-core machine does.
TEST(UsableCores, AreThoseOfTheAffinityMask)
{
    const unsigned all = UsableCores();
    ASSERT_GE(all, 1u);
    for (const unsigned held : {1u, 2u})
    {
        if (held > all)
            continue;
        unsigned seen = 0;
        bool holds = false;
        std::thread([&] {
            holds = HoldToFirstCores(held);
            seen = UsableCores();
            Release();
        }).join();
        ASSERT_TRUE(holds) << held;
        EXPECT_EQ(seen, held);
    }
    EXPECT_EQ(UsableCores(), all);
}
