#include "common/WorkerLockdown.h"

namespace WorkerSide
{
void PrepareLockDown() {}

// The program started this process restricted (WorkerProcessWindows.cpp).
Lockdown LockDown()
{
    return {};
}
} // namespace WorkerSide
