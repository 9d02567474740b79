#include "common/WorkerProcess.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "common/WorkerProtocol.h"
#include "common/WorkerRightsWindows.h"

const char kExecutableSuffix[] = ".exe";

namespace
{
// Both sides write through here.
bool WriteAll(HANDLE pipe, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - sent, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(pipe, bytes.data() + sent, chunk, &written, nullptr) || written == 0)
            return false;
        sent += written;
    }
    return true;
}

ChannelRead EndOfRead()
{
    return GetLastError() == ERROR_BROKEN_PIPE ? ChannelRead::Closed : ChannelRead::Failed;
}

// Both sides read through here; INFINITE waits as long as it takes.
// Anonymous pipes have no overlapped reads, so a bounded wait looks into the
// pipe until bytes are there or the time is up.
ChannelRead ReadAvailable(HANDLE pipe, std::string& into, DWORD waitMilliseconds)
{
    if (waitMilliseconds != INFINITE)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
        for (;;)
        {
            DWORD available = 0;
            if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
                return EndOfRead();
            if (available > 0)
                break;
            if (std::chrono::steady_clock::now() >= deadline)
                return ChannelRead::Quiet;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    char buffer[4096];
    DWORD n = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &n, nullptr))
        return EndOfRead();
    if (n == 0)
        return ChannelRead::Closed;
    into.append(buffer, n);
    return ChannelRead::Data;
}

// A pipe whose one end a child inherits.
struct Pipe
{
    KernelHandle read;
    KernelHandle write;
};

Pipe MakePipe()
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0))
        return {};
    return {KernelHandle(read), KernelHandle(write)};
}

// Where the worker's diagnostics go: the null device, unless worker traces
// are on and the program has a standard error of its own (a windowed
// program has none). A worker that could always write there could forge
// the program's trace lines and send escape sequences to its console.
KernelHandle ErrorOutput()
{
    HANDLE own = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE copy = nullptr;
    if (wxLog::IsAllowedTraceMask(kWorkerTrace) && own && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return KernelHandle(copy);
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return KernelHandle(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    OPEN_EXISTING, 0, nullptr));
}

// Starts the worker with the restricted token; where the system does not let
// this process use it, with the program's own rights.
BOOL CreateWorkerProcess(const wchar_t* executable, wchar_t* commandLine, DWORD flags, STARTUPINFOW* startup,
                         PROCESS_INFORMATION* started)
{
    const KernelHandle token = WorkerToken();
    if (token && CreateProcessAsUserW(token.Get(), executable, commandLine, nullptr, nullptr, TRUE, flags, nullptr,
                                      nullptr, startup, started))
        return TRUE;
    wxLogTrace(kWorkerTrace, "the worker runs with the program's rights: %s", wxSysErrorMsgStr());
    return CreateProcessW(executable, commandLine, nullptr, nullptr, TRUE, flags, nullptr, nullptr, startup, started);
}
// Passes exactly these handles on to the child: with several workers started
// at once, one inheriting another's pipe would keep that pipe open and hide
// the other worker's end from the program.
class InheritedHandles
{
public:
    explicit InheritedHandles(std::initializer_list<HANDLE> handles) : m_handles(handles)
    {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_storage.resize(size);
        m_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        m_ready = InitializeProcThreadAttributeList(m_list, 1, 0, &size) &&
                  UpdateProcThreadAttribute(m_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles.data(),
                                            m_handles.size() * sizeof(HANDLE), nullptr, nullptr);
    }
    ~InheritedHandles()
    {
        if (m_ready)
            DeleteProcThreadAttributeList(m_list);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST List() const { return m_ready ? m_list : nullptr; }

private:
    std::vector<HANDLE> m_handles;
    std::vector<char> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
    bool m_ready = false;
};
} // namespace

// The worker reads from one pipe and writes to another.
struct WorkerProcess::Handles
{
    KernelHandle job;
    KernelHandle process;
    DWORD id;
    KernelHandle toWorker;
    KernelHandle fromWorker;
};

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::filesystem::path& executable)
{
    Pipe input = MakePipe();
    Pipe output = MakePipe();
    KernelHandle errors = ErrorOutput();
    KernelHandle job = WorkerJobObject();
    if (!input.write || !output.read || !errors || !job)
        return nullptr;
    // The program's ends stay with the program.
    SetHandleInformation(input.write.Get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output.read.Get(), HANDLE_FLAG_INHERIT, 0);

    const InheritedHandles inherited{input.read.Get(), output.write.Get(), errors.Get()};
    if (!inherited.List())
        return nullptr;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.read.Get();
    startup.StartupInfo.hStdOutput = output.write.Get();
    startup.StartupInfo.hStdError = errors.Get();
    startup.lpAttributeList = inherited.List();

    std::wstring commandLine = L"\"" + executable.native() + L"\"";
    PROCESS_INFORMATION started{};
    // Started suspended so that it runs inside its job from its first instruction.
    if (!CreateWorkerProcess(executable.c_str(), commandLine.data(),
                             CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, &startup.StartupInfo,
                             &started))
    {
        wxLogTrace(kWorkerTrace, "cannot start %s: %s", wxString(executable.native()), wxSysErrorMsgStr());
        return nullptr;
    }
    KernelHandle process(started.hProcess);
    const KernelHandle thread(started.hThread);
    if (!AssignProcessToJobObject(job.Get(), process.Get()))
    {
        TerminateProcess(process.Get(), 1);
        return nullptr;
    }
    ResumeThread(thread.Get());
    return std::unique_ptr<WorkerProcess>(new WorkerProcess(std::unique_ptr<Handles>(new Handles{
        std::move(job), std::move(process), started.dwProcessId, std::move(input.write), std::move(output.read)})));
}

WorkerProcess::WorkerProcess(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

WorkerProcess::~WorkerProcess()
{
    if (m_exit)
        return;
    End();
    WaitForSingleObject(m_handles->process.Get(), INFINITE);
}

bool WorkerProcess::Send(const std::string& bytes)
{
    return WriteAll(m_handles->toWorker.Get(), bytes);
}

bool WorkerProcess::SendFiles(NativeFile source, NativeFile output)
{
    std::string names[2];
    const NativeFile files[2] = {source, output};
    for (size_t i = 0; i < 2; ++i)
    {
        HANDLE theirs = nullptr;
        if (files[i] == kNoNativeFile)
            continue;
        if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(files[i]), m_handles->process.Get(), &theirs,
                             0, FALSE, DUPLICATE_SAME_ACCESS))
            return false;
        names[i] = std::to_string(reinterpret_cast<std::uintptr_t>(theirs));
    }
    return WriteAll(m_handles->toWorker.Get(), EncodeRecord(FilesRecord(names[0], names[1])));
}

bool WorkerProcess::LimitMemory(std::uint64_t bytes)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = WorkerJobLimits();
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(bytes);
    return SetInformationJobObject(m_handles->job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

std::uint64_t AvailableMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : kWorkerMemoryLimit;
}

ChannelRead WorkerProcess::Receive(std::string& into, std::chrono::milliseconds wait)
{
    return ReadAvailable(m_handles->fromWorker.Get(), into, static_cast<DWORD>(std::max<long long>(wait.count(), 0)));
}

void WorkerProcess::End()
{
    if (!m_exit)
        TerminateProcess(m_handles->process.Get(), 1);
}

std::optional<bool> WorkerProcess::Exited()
{
    if (!m_exit && WaitForSingleObject(m_handles->process.Get(), 0) == WAIT_OBJECT_0)
    {
        DWORD code = 1;
        m_exit = GetExitCodeProcess(m_handles->process.Get(), &code) && code == 0;
        m_exitText = wxString::Format("exit code 0x%lx", static_cast<unsigned long>(code)).ToStdString();
    }
    return m_exit;
}

long WorkerProcess::Id() const
{
    return static_cast<long>(m_handles->id);
}

namespace
{
LONG WINAPI EndAtOnce(EXCEPTION_POINTERS* exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
} // namespace

namespace WorkerSide
{
void SetUp()
{
    // The program put this process in a job with the memory limit before it
    // ran. A crash ends it at once: nobody is there to answer an error
    // dialog or a debugger, and the program reports the crash itself.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndAtOnce);
}

bool Send(const std::string& bytes)
{
    return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

ChannelRead Receive(std::string& into, std::optional<std::chrono::milliseconds> wait)
{
    return ReadAvailable(GetStdHandle(STD_INPUT_HANDLE), into, wait ? static_cast<DWORD>(wait->count()) : INFINITE);
}

// The program duplicated its handles into this process and wrote their values.
NativeFile HandedFile(const std::string& name)
{
    if (name.empty() || name.size() > 20 || name.find_first_not_of("0123456789") != std::string::npos)
        return kNoNativeFile;
    return static_cast<NativeFile>(std::stoull(name));
}
} // namespace WorkerSide
