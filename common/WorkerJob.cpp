#include "common/WorkerJob.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "common/NativePath.h"
#include "common/OutputPaths.h"
#include "common/WorkerProcess.h"

namespace
{
constexpr std::chrono::milliseconds kPollInterval{40};

// What the user is told when there is no worker to run the conversion, the
// same for both procedures: the fault is in the installation, not the file.
enum class CannotStart
{
    Missing,
    Unusable,
};

constexpr OutcomeRow<CannotStart> kCannotStartOutcomes[] = {
    {CannotStart::Missing, "Errore",
     "Impossibile avviare la conversione: manca il programma convertitore-quarbo-worker accanto al programma.",
     wxICON_ERROR},
    {CannotStart::Unusable, "Errore",
     "Impossibile avviare la conversione: il programma convertitore-quarbo-worker accanto al programma non si "
     "avvia o è di un'altra versione.",
     wxICON_ERROR},
};
static_assert(ListsEveryEndingInOrder(kCannotStartOutcomes, CannotStart::Unusable));

// Loading the worker's libraries takes a few tens of milliseconds, most of a
// small conversion. So one worker is always started ahead, after each
// conversion, and waits for the next request: every press of "Converti"
// still gets a fresh process, without waiting for it to start. Its owner
// ends it when the program exits.
class SpareWorker
{
public:
    // The spare, if it was started from this executable; the caller owns it.
    std::unique_ptr<WorkerProcess> Take(const wxString& executable)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::unique_ptr<WorkerProcess> spare = std::move(m_process);
        return m_executable == executable ? std::move(spare) : nullptr;
    }
    void Prepare(const wxString& executable)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_process && m_executable == executable)
            return;
        m_executable = executable;
        m_process = WorkerProcess::Start(FileSystemPath(executable));
    }
    void End()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_process.reset();
    }

private:
    std::mutex m_mutex;
    wxString m_executable;
    std::unique_ptr<WorkerProcess> m_process;
};

SpareWorker spareWorker;

// The start of what a worker sent, printable, for a trace.
std::string Excerpt(const std::string& bytes)
{
    std::string excerpt;
    for (const char byte : bytes.substr(0, 80))
    {
        const bool printable = byte >= 0x20 && byte < 0x7f;
        excerpt += printable ? std::string(1, byte) : wxString::Format("\\x%02x", byte & 0xff).ToStdString();
    }
    return excerpt + (bytes.size() > 80 ? "..." : "");
}

// A worker held to its memory that has taken the files and the request, or none.
std::unique_ptr<WorkerProcess> Handed(std::unique_ptr<WorkerProcess> worker, const Record& request, HandedFiles files,
                                      std::uint64_t memoryLimit)
{
    if (worker && (memoryLimit == 0 || worker->LimitMemory(memoryLimit)) &&
        worker->SendFiles(files.source, files.output) && worker->Send(EncodeRecord(request)))
        return worker;
    return nullptr;
}
} // namespace

wxString WorkerExecutable()
{
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    return program.GetPathWithSep() + "convertitore-quarbo-worker" + kExecutableSuffix;
}

WorkerJob::WorkerJob(const Record& request, const WorkerOptions& options, HandedFiles files)
    : m_options(options), m_started(std::chrono::steady_clock::now()), m_lastNews(m_started)
{
    m_process = Handed(spareWorker.Take(options.executable), request, files, options.memoryLimit);
    if (!m_process)
        m_process =
            Handed(WorkerProcess::Start(FileSystemPath(options.executable)), request, files, options.memoryLimit);
    if (!m_process)
    {
        Finish(WorkerEnd::Unusable, "it did not start, or did not take the request");
        return;
    }
    m_processId = m_process->Id();
}

WorkerJob::~WorkerJob() = default;

bool WorkerJob::Poll(std::chrono::milliseconds wait)
{
    if (Finished())
        return true;
    if (m_closed)
    {
        // It has said all it will; its exit is a moment away.
        if (const std::optional<bool> clean = m_process->Exited())
        {
            const bool reported = *clean && (m_run.report || m_run.size);
            return Finish(reported ? WorkerEnd::Reported : WorkerEnd::Stopped,
                          reported ? "it reported and exited" : "it exited without a report");
        }
        std::this_thread::sleep_for(std::min(wait, std::chrono::milliseconds(2)));
    }
    else
    {
        std::string bytes;
        switch (m_process->Receive(bytes, wait))
        {
        case ChannelRead::Data:
            if (!TakeNews(bytes))
                return Finish(WorkerEnd::Stopped,
                              ("it sent a malformed or unexpected record in: " + Excerpt(bytes)).c_str());
            break;
        case ChannelRead::Closed:
            m_closed = true;
            return Poll();
        case ChannelRead::Failed:
            return Finish(WorkerEnd::Stopped, "its channel broke");
        case ChannelRead::Quiet:
            break;
        }
    }
    if (std::chrono::steady_clock::now() - m_lastNews > SilenceLimit())
        return Finish(WorkerEnd::Stopped, "it was silent for longer than its limit");
    if (OutOfTime())
        return Finish(WorkerEnd::Stopped, "it ran past its deadline");
    return false;
}

// False when the worker said something it must not.
bool WorkerJob::TakeNews(const std::string& bytes)
{
    m_lastNews = std::chrono::steady_clock::now();
    m_reader.Feed(bytes);
    for (std::optional<Record> record; !m_confused && (record = m_reader.Next());)
        Take(*record);
    if (m_confused || m_reader.Malformed())
        return false;
    if (m_options.onNews)
        m_options.onNews(m_run);
    return true;
}

std::chrono::milliseconds WorkerJob::SilenceLimit() const
{
    return m_greeted ? m_options.inactivityLimit : std::max(m_options.inactivityLimit, m_options.startLimit);
}

bool WorkerJob::OutOfTime() const
{
    return m_options.deadline && std::chrono::steady_clock::now() - m_started > *m_options.deadline;
}

void WorkerJob::Cancel()
{
    if (!Finished())
        Finish(WorkerEnd::Cancelled, "the program cancelled it");
}

void WorkerJob::Take(const Record& record)
{
    // The first record says which protocol the worker speaks; until it has,
    // nothing else it says is understood.
    if (!m_greeted)
    {
        m_greeted = VersionFromRecord(record) == kProtocolVersion;
        m_confused = !m_greeted;
        return;
    }
    // Nothing follows the last record, and every record must read whole.
    if (m_run.report || m_run.size)
    {
        m_confused = true;
        return;
    }
    switch (*KindOf(record))
    {
    case RecordKind::Stage:
        if (const std::optional<Stage> stage = StageFromRecord(record))
        {
            m_run.stage = stage;
            m_run.amount = AmountFromRecord(record);
            m_run.wroteOutput = m_run.wroteOutput || *stage == Stage::Writing;
        }
        else
            m_confused = true;
        break;
    case RecordKind::Outcome:
        m_run.report = ReportFromRecord(record);
        m_confused = !m_run.report;
        break;
    case RecordKind::Size:
        m_run.size = SizeFromRecord(record);
        m_confused = !m_run.size;
        break;
    default:
        m_confused = true; // not the worker's to say
        break;
    }
}

// A worker that crashed after its report, or was ended, did not finish its
// work: only a clean exit after the report makes it count. One that never
// said it speaks this protocol could not be started at all.
bool WorkerJob::Finish(WorkerEnd end, const char* why)
{
    const std::string exit = m_process ? m_process->ExitText() : std::string();
    m_process.reset();
    if (end != WorkerEnd::Cancelled && !m_greeted)
        end = wxFileName::FileExists(m_options.executable) ? WorkerEnd::Unusable : WorkerEnd::Missing;
    wxLogTrace(kWorkerTrace, "worker (process %ld) ended: %s%s%s", m_processId, why, exit.empty() ? "" : "; ",
               exit.c_str());
    m_run.end = end;
    if (end != WorkerEnd::Reported)
    {
        m_run.report.reset();
        m_run.size.reset();
    }
    if (end != WorkerEnd::Missing && end != WorkerEnd::Unusable)
        spareWorker.Prepare(m_options.executable);
    return true;
}

WorkerRun RunWorker(const Record& request, const WorkerOptions& options, HandedFiles files)
{
    WorkerJob job(request, options, files);
    while (!job.Poll(kPollInterval))
    {
        if (options.cancelled && options.cancelled())
            job.Cancel();
        else if (options.whileWaiting)
            options.whileWaiting();
    }
    return job.Run();
}

void EndSpareWorker()
{
    spareWorker.End();
}

Outcome SuperviseConversion(const WorkerRun& run, const OutcomeFromReport& fromReport, const FailureAt& failureAt)
{
    if (run.end == WorkerEnd::Missing)
        return OutcomeOf(kCannotStartOutcomes, CannotStart::Missing);
    if (run.end == WorkerEnd::Unusable)
        return OutcomeOf(kCannotStartOutcomes, CannotStart::Unusable);
    // Nothing to clean up after a worker that stopped without a report: its
    // output never got the result's name, and the system removed it with the
    // process.
    if (run.report)
    {
        if (const std::optional<Outcome> outcome = fromReport(*run.report))
            return *outcome;
        wxLogTrace(kWorkerTrace, "worker reported ending %zu, which its procedure does not have with detail \"%s\"",
                   run.report->ending, run.report->detail.c_str());
    }
    return failureAt(run.stage);
}
