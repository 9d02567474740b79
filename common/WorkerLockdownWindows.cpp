#include "common/WorkerLockdown.h"

namespace WorkerSide
{
// The program started this process restricted (WorkerProcessWindows.cpp).
Lockdown LockDown()
{
    return {};
}
} // namespace WorkerSide
