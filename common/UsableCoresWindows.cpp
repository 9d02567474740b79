#include "common/UsableCores.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

unsigned UsableCores()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // A process of a machine with several processor groups has a mask of one
    // group only: it may run on all of them.
    if (GetActiveProcessorGroupCount() == 1 && GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return static_cast<unsigned>(std::max<std::size_t>(std::bitset<sizeof process * 8>(process).count(), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}
