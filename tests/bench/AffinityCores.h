// The cores this process may run on, as taskset or a container leaves them:
// a benchmark pinned to two cores sizes its pool of workers and each
// conversion's threads for two, as the program would on a two-core machine.
// The toolkit's and the standard library's counts give the machine's cores
// whatever the pinning.
#pragma once

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

inline unsigned CoresOfAffinity()
{
#ifdef __linux__
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return static_cast<unsigned>(std::max(CPU_COUNT(&cores), 1));
#endif
    return std::max(std::thread::hardware_concurrency(), 1u);
}
