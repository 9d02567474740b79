#include "common/WorkerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <condition_variable>
#include <fstream>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "common/ChannelPosix.h"
#include "common/DescriptorPosix.h"
#include "common/Sanitizer.h"
#include "common/WorkerProtocol.h"

extern char** environ;

namespace
{
// Sends the bytes with copies of the descriptors attached to the first of them.
bool SendWithDescriptors(int fd, const std::string& bytes, const std::vector<int>& descriptors)
{
    if (descriptors.empty())
        return WriteAll(fd, bytes);
    iovec first{const_cast<char*>(bytes.data()), bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(kMostHanded * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &first;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(descriptors.size() * sizeof(int));
    cmsghdr* part = CMSG_FIRSTHDR(&message);
    part->cmsg_level = SOL_SOCKET;
    part->cmsg_type = SCM_RIGHTS;
    part->cmsg_len = CMSG_LEN(descriptors.size() * sizeof(int));
    std::memcpy(CMSG_DATA(part), descriptors.data(), descriptors.size() * sizeof(int));
    ssize_t n;
    while ((n = sendmsg(fd, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR)
        continue;
    if (n <= 0)
        return false;
    return WriteAll(fd, bytes.substr(static_cast<size_t>(n)));
}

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

// Starts the executable with `channel` as its standard input and output,
// its standard error the null device unless worker traces are on, and no
// other descriptor: whatever the program inherited from its own starter
// (a launcher's leaked file, the terminal) stays out of the worker's reach.
pid_t SpawnHere(const std::filesystem::path& executable, int channel)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, channel, STDOUT_FILENO);
    if (!wxLog::IsAllowedTraceMask(kWorkerTrace))
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    const std::string path = executable.native();
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    std::vector<std::string> environment = WorkerEnvironment();
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        wxLogTrace(kWorkerTrace, "cannot start %s: %s", path, strerror(error));
    return error == 0 ? pid : -1;
}

// A worker dies when its parent does (PR_SET_PDEATHSIG), and to the kernel
// its parent is the thread that started it, not the program: a worker
// started by a conversion's thread would die when that thread ends, a spare
// worker among them. So every worker is started by this one thread, which
// lasts as long as the program.
class Spawner
{
public:
    static Spawner& Lasting()
    {
        static Spawner spawner;
        return spawner;
    }

    pid_t Spawn(const std::filesystem::path& executable, int channel)
    {
        std::packaged_task<pid_t()> task([&] { return SpawnHere(executable, channel); });
        std::future<pid_t> pid = task.get_future();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(task));
        }
        m_wake.notify_one();
        return pid.get();
    }

private:
    Spawner() : m_thread([this] { Serve(); }) {}
    ~Spawner()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void Serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_wake.wait(lock, [this] { return m_ending || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            std::packaged_task<pid_t()> task = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<pid_t()>> m_queue;
    bool m_ending = false;
    std::thread m_thread;
};

std::string ExitDescription(int status)
{
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

bool CleanExit(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

const char kExecutableSuffix[] = "";

// One socket serves as the worker's standard input and standard output.
struct WorkerProcess::Handles
{
    pid_t pid;
    Descriptor socket;
};

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::filesystem::path& executable)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    auto handles = std::unique_ptr<Handles>(new Handles{-1, Descriptor(ends[0])});
    const Descriptor theirs(ends[1]);
    handles->pid = Spawner::Lasting().Spawn(executable, theirs.Get());
    if (handles->pid < 0)
        return nullptr;
    return std::unique_ptr<WorkerProcess>(new WorkerProcess(std::move(handles)));
}

WorkerProcess::WorkerProcess(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

WorkerProcess::~WorkerProcess()
{
    if (m_exit)
        return;
    End();
    int status = 0;
    while (waitpid(m_handles->pid, &status, 0) < 0 && errno == EINTR)
        continue;
}

bool WorkerProcess::Send(const std::string& bytes)
{
    return WriteAll(m_handles->socket.Get(), bytes);
}

bool WorkerProcess::SendFiles(NativeFile source, NativeFile output)
{
    std::vector<int> descriptors;
    std::string names[2];
    const NativeFile files[2] = {source, output};
    for (size_t i = 0; i < 2; ++i)
        if (files[i] != kNoNativeFile)
        {
            names[i] = std::to_string(descriptors.size());
            descriptors.push_back(static_cast<int>(files[i]));
        }
    return SendWithDescriptors(m_handles->socket.Get(), EncodeRecord(FilesRecord(names[0], names[1])), descriptors);
}

ChannelRead WorkerProcess::Receive(std::string& into, std::chrono::milliseconds wait)
{
    return ReadAvailable(m_handles->socket.Get(), into, static_cast<int>(wait.count()));
}

void WorkerProcess::End()
{
    if (!m_exit)
        kill(m_handles->pid, SIGKILL);
}

std::optional<bool> WorkerProcess::Exited()
{
    int status = 0;
    pid_t reaped;
    while (!m_exit && (reaped = waitpid(m_handles->pid, &status, WNOHANG)) != 0)
    {
        if (reaped == m_handles->pid)
        {
            m_exit = CleanExit(status);
            m_exitText = ExitDescription(status);
        }
        else if (errno != EINTR)
            m_exit = false; // not ours to wait for any more: it cannot have finished well
    }
    return m_exit;
}

long WorkerProcess::Id() const
{
    return m_handles->pid;
}

bool WorkerProcess::LimitMemory(std::uint64_t bytes)
{
    if (kAddressSanitizer) // as in WorkerSide::SetUp
        return true;
    // Soft and hard alike: the worker, no privileged process, cannot raise
    // either again.
    const rlimit limit{bytes, bytes};
    return prlimit(m_handles->pid, RLIMIT_AS, &limit, nullptr) == 0;
}

std::uint64_t AvailableMemory()
{
    std::ifstream info("/proc/meminfo");
    for (std::string name; info >> name;)
    {
        std::uint64_t kib = 0;
        info >> kib;
        if (name == "MemAvailable:")
            return kib << 10;
        info.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return kWorkerMemoryLimit;
}
