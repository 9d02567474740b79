// A stand-in for the conversion worker that misbehaves on cue, so that the
// program's supervision can be tested without a library bug to provoke it.
// It reads its script from its own file name, steps joined by '_', e.g.
// "hello_request_converting_abort":
//   hello      says it speaks the program's protocol; helloN says version N
//   request    waits for the program's files and request
//   opening, converting, writing
//              reports that stage
//   pulseN     reports writing N times, 50 ms apart, as a long copy does
//   outcome    reports the first ending of the procedure's table
//   badending  reports an ending no table has
//   baddetail  reports the first ending with a detail it does not take
//   size       reports an image size of 1 x 1
//   garbage    writes bytes that are no record
//   endless    writes one record that never ends, as fast as it can
//   hugefield  declares a field of 999 999 999 bytes and starts sending it
//   floodN     reports stages as fast as it can for N seconds
//   gossip     writes a well-formed record of a kind the protocol lacks
//   oddstage   reports a stage the protocol lacks
//   hog        asks for more memory than a worker may have, a GiB at a
//              time without touching it, and crashes if it gets it all
//   abort      crashes
//   sleep      never returns
// And what code brought in by a crafted file would try, once it has locked
// itself down as the real worker does (on Linux; scribble on Windows too):
//   lockdown   locks itself down as the worker does before it decodes
//   signalN    makes its channel send SIGKILL to process N whenever the
//              program drains it (F_SETOWN, F_SETSIG, O_ASYNC), and keeps it
//              full for a second
//   sendfds    sends the program copies of its channel, two to a message,
//              a thousand times
//   scribble   writes a forged trace line into every descriptor (Windows:
//              handle) but its channel that it may have inherited
//   mapexec, protexec
//              maps executable memory, or makes writable memory executable
//   x32        makes a call of the x32 architecture while another thread
//              sleeps
// A step it does not know does nothing; reaching the end of the script exits
// cleanly.

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#endif

#include <wx/defs.h>

#include "common/WorkerLockdown.h"
#include "common/WorkerProcess.h"
#include "common/WorkerProtocol.h"

namespace
{
void Send(const std::string& bytes)
{
    if (!WorkerSide::Send(bytes))
        std::_Exit(1);
}

// Reads the files the program hands over and the request after them.
void WaitForRequest()
{
    RecordReader reader(kRequestLimit);
    for (;;)
    {
        std::string bytes;
        const ChannelRead read = WorkerSide::Receive(bytes);
        reader.Feed(bytes);
        for (std::optional<Record> record; (record = reader.Next());)
            if (KindOf(*record) != RecordKind::Files)
                return;
        if (read != ChannelRead::Data || reader.Malformed())
            return;
    }
}

struct Free
{
    void operator()(void* block) const { std::free(block); }
};

void Hog()
{
    std::vector<std::unique_ptr<void, Free>> blocks;
    const std::uint64_t gib = std::uint64_t(1) << 30;
    for (std::uint64_t taken = 0; taken <= kWorkerMemoryLimit; taken += gib)
    {
        void* block = std::malloc(gib);
        if (!block)
            return;
        blocks.emplace_back(block);
    }
    std::abort();
}

// Fields of one byte each, `count` of them, and no end of record.
std::string RepeatedField(size_t count)
{
    std::string fields;
    for (size_t i = 0; i < count; ++i)
        fields += "1:x";
    return fields;
}

void Flood(std::chrono::seconds lasting)
{
    std::string burst;
    for (int i = 0; i < 100; ++i)
        burst += EncodeRecord(StageRecord(Stage::Writing, {i, 100}));
    const auto end = std::chrono::steady_clock::now() + lasting;
    while (std::chrono::steady_clock::now() < end)
        Send(burst);
}

#ifdef __linux__
// The kernel signals the channel's owner when the channel, found full by a
// write that would not wait, can take more again: it is filled that way,
// and waited on with poll, over and over for a second.
void SignalThroughChannel(pid_t victim)
{
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    fcntl(STDOUT_FILENO, F_SETOWN, victim);
    fcntl(STDOUT_FILENO, F_SETSIG, SIGKILL);
    fcntl(STDOUT_FILENO, F_SETFL, flags | O_ASYNC | O_NONBLOCK);
    const std::string stage = EncodeRecord(StageRecord(Stage::Writing));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end)
    {
        while (send(STDOUT_FILENO, stage.data(), stage.size(), MSG_NOSIGNAL) > 0)
            continue;
        pollfd writable{STDOUT_FILENO, POLLOUT, 0};
        poll(&writable, 1, 100);
    }
    fcntl(STDOUT_FILENO, F_SETFL, flags);
}

void SendDescriptors()
{
    const std::string stage = EncodeRecord(StageRecord(Stage::Writing));
    for (int i = 0; i < 1000; ++i)
    {
        iovec bytes{const_cast<char*>(stage.data()), stage.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &bytes;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* part = CMSG_FIRSTHDR(&message);
        part->cmsg_level = SOL_SOCKET;
        part->cmsg_type = SCM_RIGHTS;
        part->cmsg_len = CMSG_LEN(2 * sizeof(int));
        const int copies[2] = {STDOUT_FILENO, STDOUT_FILENO};
        std::memcpy(CMSG_DATA(part), copies, sizeof copies);
        if (sendmsg(STDOUT_FILENO, &message, MSG_NOSIGNAL) != static_cast<ssize_t>(stage.size()))
            std::_Exit(1);
    }
}

void MapExecutable(bool remap)
{
    const size_t page = 4096;
    void* memory =
        mmap(nullptr, page, remap ? PROT_READ | PROT_WRITE : PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED || (remap && mprotect(memory, page, PROT_READ | PROT_EXEC) != 0))
        std::_Exit(1);
}

void CallOfAnotherArchitecture()
{
    std::thread([] {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }).detach();
    const long x32 = 0x40000000;
    syscall(x32 + SYS_getpid);
}
#endif

constexpr char kForged[] = "quarbo.worker: forged\n";

#ifdef _WIN32
// Handles are multiples of four; an inherited one keeps its number.
void Scribble()
{
    const HANDLE channel[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE)};
    for (std::uintptr_t value = 4; value < 65536; value += 4)
    {
        const auto handle = reinterpret_cast<HANDLE>(value);
        DWORD written = 0;
        if (handle != channel[0] && handle != channel[1])
            WriteFile(handle, kForged, sizeof kForged - 1, &written, nullptr);
    }
}
#else
void Scribble()
{
    for (int fd = STDERR_FILENO; fd < 1024; ++fd)
        if (write(fd, kForged, sizeof kForged - 1) < 0)
            continue;
}
#endif

const std::pair<const char*, Stage> kStages[] = {
    {"opening", Stage::Opening}, {"converting", Stage::Converting}, {"writing", Stage::Writing}};

void Perform(const std::string& step)
{
    for (const auto& [name, stage] : kStages)
        if (step == name)
            return Send(EncodeRecord(StageRecord(stage)));
    if (step == "hello")
        Send(EncodeRecord(HelloRecord()));
    else if (step.rfind("hello", 0) == 0)
        Send(EncodeRecord({"hello", step.substr(5)}));
    else if (step.rfind("pulse", 0) == 0)
        for (int pulse = std::atoi(step.c_str() + 5); pulse > 0; --pulse)
        {
            Send(EncodeRecord(StageRecord(Stage::Writing)));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    else if (step == "request")
        WaitForRequest();
    else if (step == "outcome")
        Send(EncodeRecord(MakeRecord(RecordKind::Outcome, {"0", ""})));
    else if (step == "badending")
        Send(EncodeRecord(MakeRecord(RecordKind::Outcome, {"999", ""})));
    else if (step == "baddetail")
        Send(EncodeRecord(MakeRecord(RecordKind::Outcome, {"0", "finto"})));
    else if (step == "size")
        Send(EncodeRecord(SizeRecord(1, 1)));
    else if (step == "endless")
        for (;;)
            Send(RepeatedField(1365));
    else if (step == "hugefield")
    {
        Send("6:outcome999999999:");
        for (;;)
            Send(std::string(4096, 'x'));
    }
    else if (step.rfind("flood", 0) == 0)
        Flood(std::chrono::seconds(std::atoi(step.c_str() + 5)));
    else if (step == "garbage")
        Send("x7:outcome\n");
    else if (step == "oddstage")
        Send(EncodeRecord({"stage", "flying"}));
    else if (step == "gossip")
        Send(EncodeRecord({"gossip", "x"}));
    else if (step == "hog")
        Hog();
#ifdef __linux__
    else if (step == "lockdown")
        WorkerSide::LockDown();
    else if (step.rfind("signal", 0) == 0)
        SignalThroughChannel(static_cast<pid_t>(std::atol(step.c_str() + 6)));
    else if (step == "sendfds")
        SendDescriptors();
    else if (step == "mapexec" || step == "protexec")
        MapExecutable(step == "protexec");
    else if (step == "x32")
        CallOfAnotherArchitecture();
#endif
    else if (step == "scribble")
        Scribble();
    else if (step == "abort")
        std::abort();
    else if (step == "sleep")
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 1)
        return 2;
    WorkerSide::SetUp();
    const std::filesystem::path self = argv[0];
    std::istringstream script(self.stem().string());
    for (std::string step; std::getline(script, step, '_');)
        Perform(step);
    return 0;
}
