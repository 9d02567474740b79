#pragma once

// How many cores this process may run on: those of its affinity mask, which
// `taskset`, a container's CPU set or a job object may hold to fewer than the
// machine has. Never below one.
unsigned UsableCores();
