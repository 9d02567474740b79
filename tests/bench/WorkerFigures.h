// The whole-process figures of conversions run in workers, as the program
// runs them: wall time from the request to the outcome (the worker's start,
// lockdown and exit included), and the CPU time and peak memory of the
// workers this process has reaped, the same counters /usr/bin/time reads for
// a process it waits for. The spare worker started after a conversion is
// still running, so it is not among them.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>

#include <sys/resource.h>

// Runs `convert` and prints "<wall s> <worker CPU s> <worker peak KiB>" on a
// line of its own; returns what `convert` returned.
inline bool PrintWorkerFigures(const std::function<bool()>& convert)
{
    const auto start = std::chrono::steady_clock::now();
    const bool converted = convert();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage workers{};
    getrusage(RUSAGE_CHILDREN, &workers);
    const double cpu = double(workers.ru_utime.tv_sec + workers.ru_stime.tv_sec) +
                       double(workers.ru_utime.tv_usec + workers.ru_stime.tv_usec) / 1e6;
    std::printf("%.4f %.4f %ld\n", seconds, cpu, workers.ru_maxrss);
    return converted;
}
