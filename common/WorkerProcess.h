#pragma once

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/NativeFile.h"

// The operating system's side of the conversion worker: starting the process,
// the byte channel on its standard input and output, its memory limit and its
// end. One implementation per platform; nothing above this file knows which.
// The program's side (WorkerProcess*.cpp) is linked by the program alone, the
// worker's (WorkerSide*.cpp) by the worker, and both write and read the
// channel through Channel*.cpp.

// A conversion at the pixel budget holds at most about 3 GiB of 8-bit
// bitmaps, and a 16-bit or float source up to 4 GiB more while it is made
// standard. 8 GiB leaves room for that and still refuses the allocations of
// hundreds of GiB that corrupt headers ask for, before they exhaust the machine.
constexpr std::uint64_t kWorkerMemoryLimit = std::uint64_t(8) << 30;

// The least a worker of a batch on `cores` cores is given, however little
// memory the machine has free: a 50-megapixel photo (about 150 MiB as 24-bit
// pixels, held two or three times over while it is scaled and encoded) with
// the libraries around it, and for each core a thread's stack and the arena
// malloc reserves for it. A 50-megapixel TIFF of 16 bits a channel peaks at
// 486 MiB of address space on one core; a worker on every core of fifteen
// gets 2 GiB.
constexpr std::uint64_t WorkerMemoryFloor(unsigned cores)
{
    return (std::uint64_t(640) << 20) + std::uint64_t(cores) * (std::uint64_t(96) << 20);
}

// The memory the system could give processes now without swapping, as it
// estimates it.
std::uint64_t AvailableMemory();

// The trace mask under which the program logs how each worker ended and why
// one could not start; shown when WXTRACE names it.
constexpr char kWorkerTrace[] = "quarbo.worker";

// What one wait for bytes from the other side brought.
enum class ChannelRead
{
    Data,   // bytes were appended
    Closed, // the other side closed its end: nothing more will come
    Quiet,  // nothing arrived within the wait
    Failed, // the channel broke
};

// How the platform's executables end: empty or ".exe".
extern const char kExecutableSuffix[];

// A worker process started by the program, its standard input and output
// connected to the program. Ending the object ends the process and reaps it.
class WorkerProcess
{
public:
    // The started worker, or none when the executable cannot be started.
    static std::unique_ptr<WorkerProcess> Start(const std::filesystem::path& executable);

    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Writes all of the bytes to the worker's standard input.
    bool Send(const std::string& bytes);
    // Hands the worker its own copies of the program's open files (each may
    // be kNoNativeFile) and writes the record that names them: the worker
    // uses only what it is handed, and opens nothing itself.
    bool SendFiles(NativeFile source, NativeFile output);
    // Lowers the most memory the worker may take to `bytes`, from outside
    // it, where it cannot raise it again; call it before handing the work.
    bool LimitMemory(std::uint64_t bytes);
    // Appends to `into` what the worker has written, waiting at most `wait`
    // for the first byte.
    ChannelRead Receive(std::string& into, std::chrono::milliseconds wait);
    // Ends the worker at once, whatever it is doing.
    void End();
    // Whether the worker has exited, without waiting: empty while it runs,
    // otherwise true for a clean exit (status 0) and false for anything else.
    std::optional<bool> Exited();
    // How it exited (its status or the signal that ended it), once Exited()
    // has said it did; empty before.
    const std::string& ExitText() const { return m_exitText; }
    // The operating system's id of the process, to tell it apart in logs and
    // tests.
    long Id() const;

    struct Handles;

private:
    explicit WorkerProcess(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> m_handles;
    std::optional<bool> m_exit;
    std::string m_exitText;
};

// The worker's own side of the same channel.
namespace WorkerSide
{
// Makes this process a worker: it stays within kWorkerMemoryLimit (where
// the platform lets a process limit itself; elsewhere the program set the
// limit as it started it), a crash ends it at once, without a dialog, and
// it dies with the program.
void SetUp();
// Writes all of the bytes to the program.
bool Send(const std::string& bytes);
// Appends to `into` what the program has written, waiting as long as it
// takes or, given a `wait`, at most that long; files handed along are kept
// for HandedFile.
ChannelRead Receive(std::string& into, std::optional<std::chrono::milliseconds> wait = std::nullopt);
// The file the program handed over under a name of the files record; the
// caller owns it. kNoNativeFile for an empty or unknown name.
NativeFile HandedFile(const std::string& name);
} // namespace WorkerSide
