#include "common/WorkerClient.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "common/NativePath.h"
#include "common/OutputPaths.h"

extern char** environ;

namespace
{
constexpr std::chrono::milliseconds kPollInterval{40};

// A file descriptor that is closed when it goes away.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        Reset(std::exchange(other.m_fd, -1));
        return *this;
    }

    int Get() const { return m_fd; }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// A worker process, started and waiting for its request on a socket that
// serves as both its standard input and its standard output.
struct StartedWorker
{
    wxString executable;
    pid_t pid = -1;
    Descriptor socket;
};

// The worker's environment: the program's own, with glibc asked to back large
// allocations by huge pages. A fresh process touches every page of its
// bitmaps for the first time, and on small pages those faults alone made a
// 24-megapixel photo conversion a third slower than in a warmed-up process.
std::vector<std::string> WorkerEnvironment()
{
    const std::string tunable = "glibc.malloc.hugetlb=1";
    std::vector<std::string> environment;
    bool tuned = false;
    for (char** entry = environ; *entry; ++entry)
    {
        std::string variable = *entry;
        if (variable.rfind("GLIBC_TUNABLES=", 0) == 0)
        {
            variable += ":" + tunable;
            tuned = true;
        }
        environment.push_back(variable);
    }
    if (!tuned)
        environment.push_back("GLIBC_TUNABLES=" + tunable);
    return environment;
}

std::optional<StartedWorker> StartWorker(const wxString& executable)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return std::nullopt;
    StartedWorker worker{executable, -1, Descriptor(ends[0])};
    const Descriptor theirs(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), STDOUT_FILENO);
    const std::string path = FileSystemPath(executable);
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    std::vector<std::string> environment = WorkerEnvironment();
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const int error = posix_spawn(&worker.pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return std::nullopt;
    return worker;
}

bool ExitedNormally(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        continue;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Discard(StartedWorker& worker)
{
    kill(worker.pid, SIGKILL);
    ExitedNormally(worker.pid);
}

bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool SendRequest(StartedWorker& worker, const Record& request)
{
    return SendAll(worker.socket.Get(), EncodeRecord(request)) && shutdown(worker.socket.Get(), SHUT_WR) == 0;
}

// Loading the worker's libraries takes a few tens of milliseconds, most of a
// small conversion. So one worker is always started ahead, after each
// conversion, and waits for the next request: every press of "Converti"
// still gets a fresh process, without waiting for it to start.
std::optional<StartedWorker>& Spare()
{
    static std::optional<StartedWorker> spare;
    return spare;
}

std::mutex& SpareLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<StartedWorker> TakeSpare()
{
    const std::lock_guard<std::mutex> hold(SpareLock());
    return std::exchange(Spare(), std::nullopt);
}

// Keeps one spare: a worker started while another was already waiting goes.
void KeepSpare(std::optional<StartedWorker> worker)
{
    const std::lock_guard<std::mutex> hold(SpareLock());
    std::swap(Spare(), worker);
    if (worker)
        Discard(*worker);
}

// The worker, now holding the request; none when it could not take it.
std::optional<StartedWorker> Handed(std::optional<StartedWorker> worker, const Record& request)
{
    if (worker && SendRequest(*worker, request))
        return worker;
    if (worker)
        Discard(*worker);
    return std::nullopt;
}

// A worker holding the request: the spare if it is for this executable and
// still alive to take it, a new one otherwise.
std::optional<StartedWorker> Dispatch(const wxString& executable, const Record& request)
{
    std::optional<StartedWorker> spare = TakeSpare();
    if (spare && spare->executable != executable)
    {
        Discard(*spare);
        spare.reset();
    }
    if (std::optional<StartedWorker> worker = Handed(std::move(spare), request))
        return worker;
    return Handed(StartWorker(executable), request);
}

void Apply(const Record& record, WorkerRun& run)
{
    if (const std::optional<Stage> stage = StageFromRecord(record))
    {
        run.stage = stage;
        run.wroteOutput = run.wroteOutput || *stage == Stage::Writing;
    }
    else if (const std::optional<wxString> folder = FolderFromRecord(record))
        run.outputFolder = folder;
    else if (const std::optional<Outcome> outcome = OutcomeFromRecord(record))
        run.outcome = outcome;
}

// Reads the worker's reports until it closes its end, or until it has been
// silent for too long. True when it finished on its own.
bool Follow(int fd, const WorkerOptions& options, WorkerRun& run)
{
    RecordReader reader;
    auto lastNews = std::chrono::steady_clock::now();
    for (;;)
    {
        if (options.whileWaiting)
            options.whileWaiting();
        if (options.cancelled && options.cancelled())
            return false;
        pollfd watch{fd, POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(kPollInterval.count()));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
        {
            if (std::chrono::steady_clock::now() - lastNews > options.inactivityLimit)
                return false;
            continue;
        }
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return n == 0;
        reader.Feed(buffer, static_cast<size_t>(n));
        while (const std::optional<Record> record = reader.Next())
            Apply(*record, run);
        if (reader.Malformed())
            return false;
        if (options.onNews)
            options.onNews(run);
        lastNews = std::chrono::steady_clock::now();
    }
}

} // namespace

wxString WorkerExecutable()
{
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    return program.GetPathWithSep() + "convertitore-quarbo-worker";
}

WorkerRun RunWorker(const Record& request, const WorkerOptions& options)
{
    WorkerRun run;
    std::optional<StartedWorker> worker = Dispatch(options.executable, request);
    if (!worker)
        return run;
    const bool finished = Follow(worker->socket.Get(), options, run);
    if (!finished)
        kill(worker->pid, SIGKILL);
    // A worker that crashed after its report, or was ended, did not finish
    // its work: only a clean exit makes the report count.
    if (!ExitedNormally(worker->pid) || !finished)
        run.outcome.reset();
    KeepSpare(StartWorker(options.executable));
    return run;
}

Outcome SuperviseConversion(const WorkerRun& run, const wxString& sourcePath, const wxString& label,
                            const std::function<Outcome(std::optional<Stage>)>& failureAt)
{
    if (run.outcome)
        return *run.outcome;
    if (run.wroteOutput && run.outputFolder)
        RemoveIncompleteOutput(OutputFilePath(*run.outputFolder, sourcePath, label));
    return failureAt(run.stage);
}
