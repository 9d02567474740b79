#pragma once

#include <cstdint>
#include <functional>

// Where a conversion stands. A conversion that runs in a child process tells
// its parent as it goes, so that a crash or a hang can be reported as the
// failure of the stage it happened in.
enum class Stage
{
    Opening,    // finding out what the source is and loading it
    Converting, // preparing pixels, scaling
    Writing,    // creating, writing or finishing the output; reported again
                // for every block of a long copy
};

// How much of a stage is done, in the stage's own units (a sound's frames);
// a total of 0 when the stage does not count.
struct Amount
{
    std::int64_t done = 0;
    std::int64_t total = 0;
};

using ProgressObserver = std::function<void(Stage, Amount)>;

inline void ReportProgress(const ProgressObserver& observer, Stage stage, Amount amount = {})
{
    if (observer)
        observer(stage, amount);
}
