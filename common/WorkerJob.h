#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <wx/string.h>

#include "common/NativeFile.h"
#include "common/Outcome.h"
#include "common/Progress.h"
#include "common/WorkerProtocol.h"

class WorkerProcess;

// Conversions run in a separate process, the worker, so that a decoder that
// crashes or never returns on a hostile file takes only that process with it.

// A legitimate conversion reports a new stage at least this often: the
// longest single library call it makes, decoding or scaling an image at the
// pixel budget, takes well under half a minute here. A worker silent for
// longer is stuck in a loop and is ended.
constexpr std::chrono::seconds kWorkerInactivityLimit{60};

// Until it has said which protocol it speaks, a worker is starting, not
// stuck: loading every codec library on a busy machine may take seconds.
// One that has not said it within this long never will.
constexpr std::chrono::seconds kWorkerStartLimit{30};

// The worker's executable, installed next to the program's.
wxString WorkerExecutable();

// How a run of the worker ended.
enum class WorkerEnd
{
    Running,   // not yet
    Reported,  // it reported its outcome and exited cleanly
    Stopped,   // it crashed, was ended as stuck, spoke nonsense or exited without an outcome
    Missing,   // there is no worker executable to start
    Unusable,  // the executable did not start, or speaks another protocol version
    Cancelled, // the program ended it on request
};

// What one run of the worker has reported so far.
struct WorkerRun
{
    WorkerEnd end = WorkerEnd::Running;
    // How the conversion reported it ended; kept only when the run ended
    // Reported. The program makes the box from its own table.
    std::optional<EndingReport> report;
    // What a size request reported; kept only when the run ended Reported.
    std::optional<PixelSize> size;
    // The last stage it reported, if any, and how much of it is done.
    std::optional<Stage> stage;
    Amount amount;
    // Whether it had begun writing the output when it stopped.
    bool wroteOutput = false;
};

// The program's open files a run hands its worker: the source to read and
// the output to write, each of which may be none. The worker gets its own
// copies; the program keeps these.
struct HandedFiles
{
    NativeFile source = kNoNativeFile;
    NativeFile output = kNoNativeFile;
};

struct WorkerOptions
{
    wxString executable = WorkerExecutable();
    std::chrono::milliseconds inactivityLimit = kWorkerInactivityLimit;
    // How long it may take to say hello, whatever the inactivity limit.
    std::chrono::milliseconds startLimit = kWorkerStartLimit;
    // The longest the whole run may take, however often the worker reports;
    // none for no limit but the inactivity limit.
    std::optional<std::chrono::milliseconds> deadline;
    // Called often while RunWorker waits, so that a window can repaint itself.
    std::function<void()> whileWaiting;
    // Asked as often while RunWorker waits; true ends the worker at once and
    // the run ends Cancelled.
    std::function<bool()> cancelled;
    // Called with the run so far whenever the worker has reported something.
    std::function<void(const WorkerRun&)> onNews;
    // How many cores the conversion may keep busy; 0 for all of them.
    unsigned cores = 0;
    // The most memory the worker may take: its share of a batch's budget;
    // 0 for a lone worker's own limit, kWorkerMemoryLimit.
    std::uint64_t memoryLimit = 0;
};

// One conversion in a worker, driven by its caller without blocking: start
// it, poll it for news as often as suits (several jobs may run at once), and
// cancel it at any time. Each job is used from one thread; jobs on several
// threads may run at once.
class WorkerJob
{
public:
    // Hands the files and the request to a worker: the spare one, or a new one.
    WorkerJob(const Record& request, const WorkerOptions& options, HandedFiles files = {});
    // Ends the worker if it still runs.
    ~WorkerJob();
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;

    // Takes in what the worker has reported since the last call, waiting at
    // most `wait` for news, and ends a worker silent for longer than the
    // inactivity limit or running past the deadline. True once the run has
    // ended.
    bool Poll(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    bool Finished() const { return m_run.end != WorkerEnd::Running; }
    // What has been reported so far; complete once Finished().
    const WorkerRun& Run() const { return m_run; }
    // Ends the worker at once; the run ends Cancelled, without an outcome.
    void Cancel();
    // The operating system's id of the worker process; 0 when none started.
    long ProcessId() const { return m_processId; }

private:
    bool TakeNews(const std::string& bytes);
    void Take(const Record& record);
    std::chrono::milliseconds SilenceLimit() const;
    bool OutOfTime() const;
    bool Finish(WorkerEnd end, const char* why);

    WorkerOptions m_options;
    std::unique_ptr<WorkerProcess> m_process;
    long m_processId = 0;
    RecordReader m_reader;
    bool m_greeted = false;
    bool m_confused = false;
    bool m_closed = false;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_lastNews;
    WorkerRun m_run;
};

// Starts the worker, hands it the request and waits for it to end, or until
// options.cancelled says so.
WorkerRun RunWorker(const Record& request, const WorkerOptions& options, HandedFiles files = {});

// One worker is kept started ahead between conversions; this ends it. The
// program calls it as it exits.
void EndSpareWorker();

// Builds the box for a reported ending from the procedure's own table; none
// for an ending or detail the table does not have.
using OutcomeFromReport = std::function<std::optional<Outcome>(const EndingReport&)>;
// What the user is told when the worker stopped in a stage without a report.
using FailureAt = std::function<Outcome(std::optional<Stage>)>;

// The outcome of a conversion run in the worker: the box for the ending it
// reported. When it reported none, or one its procedure does not have, the
// failure of the stage it stopped in is the outcome. A worker that could not
// be started has a message of its own.
Outcome SuperviseConversion(const WorkerRun& run, const OutcomeFromReport& fromReport, const FailureAt& failureAt);
