#include "common/UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

unsigned UsableCores()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0)
        return static_cast<unsigned>(std::max(CPU_COUNT(&mask), 1));
    // A machine of more cores than a cpu_set_t holds.
    return std::max(std::thread::hardware_concurrency(), 1u);
}
