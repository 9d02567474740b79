#include "common/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include <wx/utils.h>

#include "common/DescriptorPosix.h"
#include "common/NativePath.h"

namespace
{
// How long either end waits for the other's bytes before giving up on it.
constexpr int kPatienceMilliseconds = 1000;

// A folder that is the user's alone: made so, or found so.
bool IsOwnPrivateFolder(const std::string& folder)
{
    struct stat status
    {
    };
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & 077) == 0;
}

std::string SocketPath()
{
    return FileSystemPath(InstanceFolder() + "/" + InstanceName() + ".sock").string();
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The other end runs as this user.
bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

bool Readable(int fd, int milliseconds)
{
    pollfd wanted{fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&wanted, 1, milliseconds)) < 0 && errno == EINTR)
        continue;
    return ready > 0;
}

// Everything the other end sends until it stops writing, up to the bound
// (one byte past it, so that a longer message shows as too long); none when
// it takes longer than the patience allows.
std::optional<std::string> ReceiveAll(int fd)
{
    std::string bytes;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
    char buffer[64 * 1024];
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Readable(fd, static_cast<int>(left.count())))
            return std::nullopt;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > InstanceMessage::kLargest)
            return bytes;
    }
}

bool SendAll(int fd, const std::string& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();)
    {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

wxString InstanceFolder()
{
    wxString runtime;
    if (wxGetEnv("XDG_RUNTIME_DIR", &runtime) && !runtime.empty() &&
        IsOwnPrivateFolder(FileSystemPath(runtime).string()))
        return runtime;
    const wxString own = wxString::Format("/tmp/convertitore-quarbo-%lu", static_cast<unsigned long>(geteuid()));
    const std::string folder = FileSystemPath(own).string();
    mkdir(folder.c_str(), 0700);
    return IsOwnPrivateFolder(folder) ? own : wxString();
}

struct InstanceListener::Platform
{
    Descriptor listening;
    // Written to stop the thread.
    Descriptor stopRead;
    Descriptor stopWrite;
    std::thread thread;
};

namespace
{
void Serve(int listening, int stop, const InstanceListener::Received& received)
{
    for (;;)
    {
        pollfd wanted[2] = {{listening, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(wanted, 2, -1) < 0 && errno != EINTR)
            return;
        if (wanted[1].revents != 0)
            return;
        if (!(wanted[0].revents & POLLIN))
            continue;
        const Descriptor peer(accept4(listening, nullptr, nullptr, SOCK_CLOEXEC));
        if (peer.Get() < 0 || !PeerIsThisUser(peer.Get()))
            continue;
        const std::optional<std::string> bytes = ReceiveAll(peer.Get());
        const std::optional<wxArrayString> paths = bytes ? InstanceMessage::Read(*bytes) : std::nullopt;
        if (!paths)
            continue;
        received(*paths);
        SendAll(peer.Get(), std::string(1, InstanceMessage::kTaken));
    }
}
} // namespace

std::unique_ptr<InstanceListener> InstanceListener::Listen(const Received& received)
{
    const std::string path = SocketPath();
    sockaddr_un address;
    if (InstanceFolder().empty() || !FillAddress(path, address))
        return nullptr;
    auto platform = std::make_unique<Platform>();
    platform->listening = Descriptor(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (platform->listening.Get() < 0)
        return nullptr;
    // A socket left by a program that no longer answers on it is taken over.
    unlink(path.c_str());
    if (bind(platform->listening.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(platform->listening.Get(), 64) != 0)
        return nullptr;
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0)
        return nullptr;
    platform->stopRead = Descriptor(stop[0]);
    platform->stopWrite = Descriptor(stop[1]);
    platform->thread = std::thread(Serve, platform->listening.Get(), platform->stopRead.Get(), received);
    return std::unique_ptr<InstanceListener>(new InstanceListener(std::move(platform)));
}

InstanceListener::InstanceListener(std::unique_ptr<Platform> platform) : m_platform(std::move(platform)) {}

InstanceListener::~InstanceListener()
{
    const char stop = 0;
    // A pipe with room for a byte: the write cannot fail but for a bug.
    [[maybe_unused]] const ssize_t written = write(m_platform->stopWrite.Get(), &stop, 1);
    m_platform->thread.join();
}

bool HandOverToRunningProgram(const wxArrayString& paths)
{
    sockaddr_un address;
    if (InstanceFolder().empty() || !FillAddress(SocketPath(), address))
        return false;
    const Descriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A socket nobody listens on refuses at once; one whose listener has
    // stopped accepting is waited on no longer than the patience.
    const timeval patience{kPatienceMilliseconds / 1000, 0};
    if (fd.Get() < 0 || setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience) != 0 ||
        connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !PeerIsThisUser(fd.Get()))
        return false;
    if (!SendAll(fd.Get(), InstanceMessage::Of(paths)) || shutdown(fd.Get(), SHUT_WR) != 0)
        return false;
    const std::optional<std::string> answer = ReceiveAll(fd.Get());
    return answer && *answer == std::string(1, InstanceMessage::kTaken);
}
