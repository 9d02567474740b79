#include "common/ChannelWindows.h"

#include <algorithm>
#include <chrono>
#include <thread>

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

namespace
{
ChannelRead EndOfRead()
{
    return GetLastError() == ERROR_BROKEN_PIPE ? ChannelRead::Closed : ChannelRead::Failed;
}
} // namespace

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
