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
// The process's mask, given back as it was: Windows has no mask a thread
// could ask for its own.
class FirstCoresHeld
{
public:
    explicit FirstCoresHeld(unsigned count)
    {
        DWORD_PTR system = 0;
        if (!GetProcessAffinityMask(GetCurrentProcess(), &m_saved, &system))
            return;
        DWORD_PTR held = 0;
        for (unsigned bit = 0, kept = 0; bit < sizeof held * 8 && kept < count; ++bit)
            if (m_saved & (DWORD_PTR(1) << bit))
                held |= DWORD_PTR(1) << bit, ++kept;
        m_holds = SetProcessAffinityMask(GetCurrentProcess(), held) != 0;
    }
    ~FirstCoresHeld()
    {
        if (m_holds)
            SetProcessAffinityMask(GetCurrentProcess(), m_saved);
    }
    FirstCoresHeld(const FirstCoresHeld&) = delete;
    FirstCoresHeld& operator=(const FirstCoresHeld&) = delete;

    bool Holds() const { return m_holds; }

private:
    DWORD_PTR m_saved = 0;
    bool m_holds = false;
};
#else
// The calling thread's mask, which the process's own threads and children
// inherit; the thread it is held in ends with the test's look.
class FirstCoresHeld
{
public:
    explicit FirstCoresHeld(unsigned count)
    {
        cpu_set_t mask;
        if (sched_getaffinity(0, sizeof mask, &mask) != 0)
            return;
        cpu_set_t held;
        CPU_ZERO(&held);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && unsigned(kept) < count; ++cpu)
            if (CPU_ISSET(cpu, &mask))
                CPU_SET(cpu, &held), ++kept;
        m_holds = sched_setaffinity(0, sizeof held, &held) == 0;
    }

    bool Holds() const { return m_holds; }

private:
    bool m_holds = false;
};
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
            const FirstCoresHeld cores(held);
            holds = cores.Holds();
            seen = UsableCores();
        }).join();
        ASSERT_TRUE(holds) << held;
        EXPECT_EQ(seen, held);
    }
    EXPECT_EQ(UsableCores(), all);
}
