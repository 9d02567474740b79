#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <wx/string.h>

#include "common/Outcome.h"
#include "common/Progress.h"
#include "common/WorkerProtocol.h"

// Conversions run in a separate process, the worker, so that a decoder that
// crashes or never returns on a hostile file takes only that process with it.

// A legitimate conversion reports a new stage at least this often: the
// longest single library call it makes, decoding or scaling an image at the
// pixel budget, takes well under half a minute here. A worker silent for
// longer is stuck in a loop and is ended.
constexpr std::chrono::seconds kWorkerInactivityLimit{60};

// The worker's executable, installed next to the program's.
wxString WorkerExecutable();

// How one run of the worker ended.
struct WorkerRun
{
    // What the conversion reported; empty when the worker died, was ended or
    // could not be started.
    std::optional<Outcome> outcome;
    // The last stage it reported, if any.
    std::optional<Stage> stage;
    // The output folder, once the conversion has asked for it.
    std::optional<wxString> outputFolder;
    // Whether it had begun writing the output when it stopped.
    bool wroteOutput = false;
};

struct WorkerOptions
{
    wxString executable = WorkerExecutable();
    std::chrono::milliseconds inactivityLimit = kWorkerInactivityLimit;
    // Called often while waiting, so that a window can repaint itself.
    std::function<void()> whileWaiting;
    // Asked often while waiting; true ends the worker at once.
    std::function<bool()> cancelled;
    // Called with what the worker has reported so far, each time it reports.
    std::function<void(const WorkerRun&)> onNews;
};

// Starts the worker, hands it the request and waits for it to end. Several
// may run at once, from different threads.
WorkerRun RunWorker(const Record& request, const WorkerOptions& options);

// The outcome of a conversion run in the worker. When the worker did not
// report one, the failure of the stage it stopped in (failureAt) is the
// outcome, and whatever it left at the output path is removed.
Outcome SuperviseConversion(const WorkerRun& run, const wxString& sourcePath, const wxString& label,
                            const std::function<Outcome(std::optional<Stage>)>& failureAt);
