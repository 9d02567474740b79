#pragma once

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

using ProgressObserver = std::function<void(Stage)>;

inline void Report(const ProgressObserver& observer, Stage stage)
{
    if (observer)
        observer(stage);
}
