#include "common/WorkerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "common/ChannelPosix.h"
#include "common/Sanitizer.h"
#include "common/WorkerProtocol.h"

namespace
{
// Descriptors the program handed the worker, in the order they came, until
// the worker takes them: the worker's own, read and taken on its one thread.
std::vector<int>& HandedFiles()
{
    static std::vector<int> handed;
    return handed;
}
} // namespace

namespace WorkerSide
{
void SetUp()
{
    // SIGKILL when the program ends, however it ends. Had it ended before
    // this call, there would be no signal: but its end of the channel is
    // then already closed, since a process closes its files before its
    // children are told of its death.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    pollfd channel{STDIN_FILENO, POLLRDHUP, 0};
    if (poll(&channel, 1, 0) == 1 && (channel.revents & (POLLHUP | POLLRDHUP)))
        std::_Exit(1);
    // AddressSanitizer reserves terabytes of shadow memory up front.
    if (!kAddressSanitizer)
    {
        const rlimit limit{kWorkerMemoryLimit, kWorkerMemoryLimit};
        setrlimit(RLIMIT_AS, &limit);
    }
}

bool Send(const std::string& bytes)
{
    return WriteAll(STDOUT_FILENO, bytes);
}

ChannelRead Receive(std::string& into, std::optional<std::chrono::milliseconds> wait)
{
    return ReadAvailable(STDIN_FILENO, into, wait ? static_cast<int>(wait->count()) : -1, &HandedFiles());
}

NativeFile HandedFile(const std::string& name)
{
    const std::optional<unsigned> index = FieldNumber(name);
    std::vector<int>& handed = HandedFiles();
    if (!index || *index >= handed.size())
        return kNoNativeFile;
    return std::exchange(handed[*index], -1);
}
} // namespace WorkerSide
