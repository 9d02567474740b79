// The worker as it would be without its lockdown, to measure what the
// lockdown costs: the same entry point, with a lockdown that does nothing.

#include "common/WorkerLockdown.h"

namespace WorkerSide
{
void PrepareLockDown() {}

Lockdown LockDown()
{
    return {};
}
} // namespace WorkerSide
