#include "common/InstanceChannel.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <wx/filename.h>

namespace
{
// How long either end waits for the other before giving up on it.
constexpr DWORD kPatienceMilliseconds = 1000;
constexpr DWORD kBufferSize = 64 * 1024;

// A handle closed with its owner.
struct HandleCloser
{
    void operator()(void* handle) const
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer
{
    void operator()(void* memory) const { LocalFree(memory); }
};

std::wstring PipeName()
{
    return L"\\\\.\\pipe\\" + InstanceName().ToStdWstring();
}

// This process's user, as a SID in text ("S-1-5-21-...").
std::wstring UserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::wstring();
    const Handle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    wchar_t* text = nullptr;
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return std::wstring();
    const std::unique_ptr<wchar_t, LocalFreer> freed(text);
    return text;
}

// The pipe's owner is this user: a pipe another account made under the same
// name is not ours to hand paths to.
bool OwnedByThisUser(HANDLE pipe)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, LocalFreer> freed(descriptor);
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(owner, &text))
        return false;
    const std::unique_ptr<wchar_t, LocalFreer> freedText(text);
    return UserSid() == text;
}

// Waits for an overlapped operation for at most `milliseconds`, or until
// `stop` is set; cancels it otherwise. The bytes it moved, or none.
std::optional<DWORD> Finish(HANDLE pipe, OVERLAPPED& operation, BOOL started, DWORD milliseconds, HANDLE stop)
{
    DWORD moved = 0;
    if (!started && GetLastError() != ERROR_IO_PENDING)
        return std::nullopt;
    const HANDLE events[2] = {operation.hEvent, stop};
    const DWORD woken = WaitForMultipleObjects(stop ? 2 : 1, events, FALSE, milliseconds);
    if (woken != WAIT_OBJECT_0)
    {
        CancelIo(pipe);
        GetOverlappedResult(pipe, &operation, &moved, TRUE);
        return std::nullopt;
    }
    if (!GetOverlappedResult(pipe, &operation, &moved, FALSE))
        return std::nullopt;
    return moved;
}

bool WriteAll(HANDLE pipe, const std::string& bytes)
{
    const Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED operation{};
    operation.hEvent = event.get();
    const BOOL started = WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &operation);
    const std::optional<DWORD> written = Finish(pipe, operation, started, kPatienceMilliseconds, nullptr);
    return written && *written == bytes.size();
}

// One message: the pipe is in message mode, so a read that does not take it
// whole says so, and it is read on up to the bound.
std::optional<std::string> ReadMessage(HANDLE pipe)
{
    const Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::string bytes;
    std::vector<char> buffer(kBufferSize);
    for (;;)
    {
        OVERLAPPED operation{};
        operation.hEvent = event.get();
        if (!ReadFile(pipe, buffer.data(), kBufferSize, nullptr, &operation) && GetLastError() != ERROR_IO_PENDING &&
            GetLastError() != ERROR_MORE_DATA)
            return std::nullopt;
        DWORD read = 0;
        if (WaitForSingleObject(event.get(), kPatienceMilliseconds) != WAIT_OBJECT_0)
        {
            CancelIo(pipe);
            GetOverlappedResult(pipe, &operation, &read, TRUE);
            return std::nullopt;
        }
        const bool whole = GetOverlappedResult(pipe, &operation, &read, FALSE);
        if (!whole && GetLastError() != ERROR_MORE_DATA)
            return std::nullopt;
        bytes.append(buffer.data(), read);
        if (whole || bytes.size() > InstanceMessage::kLargest)
            return bytes;
    }
}

Handle NewPipe(bool first)
{
    const std::wstring sid = UserSid();
    if (sid.empty())
        return Handle();
    // Owned by this user (not by the group or the administrators that would
    // own it by default), with full rights for this user alone: nobody else
    // may even open it, and no other account can make a pipe that passes
    // for it, as no account can give its objects another's name as owner.
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return Handle();
    const std::unique_ptr<void, LocalFreer> freed(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const HANDLE pipe = CreateNamedPipeW(
        PipeName().c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kBufferSize, kBufferSize,
        0, &attributes);
    return Handle(pipe == INVALID_HANDLE_VALUE ? nullptr : pipe);
}
} // namespace

wxString InstanceFolder()
{
    // The lock is a named mutex and the channel a pipe, neither of which
    // lives in a folder: the user's temporary folder stands for it.
    return wxFileName::GetTempDir();
}

struct InstanceListener::Platform
{
    Handle pipe;
    Handle stop;
    std::thread thread;
};

namespace
{
void Serve(HANDLE pipe, HANDLE stop, const InstanceListener::Received& received)
{
    const Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    for (;;)
    {
        OVERLAPPED connection{};
        connection.hEvent = event.get();
        const BOOL connected = ConnectNamedPipe(pipe, &connection);
        const bool already = !connected && GetLastError() == ERROR_PIPE_CONNECTED;
        if (!already && !Finish(pipe, connection, connected, INFINITE, stop))
        {
            if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0)
                return;
            DisconnectNamedPipe(pipe);
            continue;
        }
        const std::optional<std::string> bytes = ReadMessage(pipe);
        const std::optional<wxArrayString> paths = bytes ? InstanceMessage::Read(*bytes) : std::nullopt;
        if (paths)
        {
            received(*paths);
            WriteAll(pipe, std::string(1, InstanceMessage::kTaken));
            FlushFileBuffers(pipe);
        }
        DisconnectNamedPipe(pipe);
    }
}
} // namespace

std::unique_ptr<InstanceListener> InstanceListener::Listen(const Received& received)
{
    auto platform = std::make_unique<Platform>();
    // The first instance of the name: if a pipe of that name exists, its
    // program still runs and holds it, or another account made it; either
    // way it is not taken.
    platform->pipe = NewPipe(true);
    platform->stop = Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!platform->pipe || !platform->stop)
        return nullptr;
    platform->thread = std::thread(Serve, platform->pipe.get(), platform->stop.get(), received);
    return std::unique_ptr<InstanceListener>(new InstanceListener(std::move(platform)));
}

InstanceListener::InstanceListener(std::unique_ptr<Platform> platform) : m_platform(std::move(platform)) {}

InstanceListener::~InstanceListener()
{
    SetEvent(m_platform->stop.get());
    m_platform->thread.join();
}

bool HandOverToRunningProgram(const wxArrayString& paths)
{
    const std::wstring name = PipeName();
    HANDLE opened = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    // No pipe: nobody listens. A busy one gets one short wait for its turn.
    if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY &&
        WaitNamedPipeW(name.c_str(), kPatienceMilliseconds))
        opened = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    const Handle pipe(opened);
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr) || !OwnedByThisUser(pipe.get()) ||
        !WriteAll(pipe.get(), InstanceMessage::Of(paths)))
        return false;
    const std::optional<std::string> answer = ReadMessage(pipe.get());
    return answer && *answer == std::string(1, InstanceMessage::kTaken);
}
