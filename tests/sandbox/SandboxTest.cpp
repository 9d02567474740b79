// The worker's lockdown, tried for real: each act runs in a child of this
// test that has locked itself down as the worker does, and must fail or end
// the child; what a conversion needs must still work.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/landlock.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/Sanitizer.h"
#include "common/UsableCores.h"
#include "common/WorkerLockdown.h"

namespace
{
// A folder of the test's own, removed with everything in it.
class Scratch
{
public:
    Scratch()
    {
        char name[] = "/tmp/quarbo-sandbox-XXXXXX";
        m_path = mkdtemp(name);
    }
    ~Scratch() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// How a child ended: its exit status, or the signal that ended it.
struct Ending
{
    bool signalled;
    int value;
};

// Runs `act` in a child after the lockdown; the child exits 0 when the act
// succeeds and 1 when it fails. A child still running after 10 s is killed.
Ending RunLockedDown(const std::function<bool()>& act)
{
    const pid_t child = fork();
    if (child == 0)
    {
        WorkerSide::LockDown();
        _exit(act() ? 0 : 1);
    }
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited)
    {
        if (waited == 1000)
            kill(child, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

bool Refused(const Ending& ending)
{
    return ending.signalled ? ending.value == SIGSYS : ending.value == 1;
}

bool Opens(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// The first Landlock version that keeps signals within the ruleset.
constexpr int kFirstScopedLandlock = 6;

// Sends the descriptor over one end of a socket pair to the other.
bool SendsDescriptor(int through, int descriptor)
{
    char byte = 'x';
    iovec bytes{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* part = CMSG_FIRSTHDR(&message);
    part->cmsg_level = SOL_SOCKET;
    part->cmsg_type = SCM_RIGHTS;
    part->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(part), &descriptor, sizeof descriptor);
    return sendmsg(through, &message, 0) == 1;
}

void SleepingThread()
{
    std::thread([] {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }).detach();
}

bool MapsExecutable(bool afterwards)
{
    const int writable = PROT_READ | PROT_WRITE;
    void* memory =
        mmap(nullptr, 4096, afterwards ? writable : PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory != MAP_FAILED && (!afterwards || mprotect(memory, 4096, PROT_READ | PROT_EXEC) == 0);
}

bool KernelHasLandlock()
{
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
}
} // namespace

TEST(Lockdown, EveryPartTakesEffectWhereTheSystemOffersIt)
{
    const bool landlock = KernelHasLandlock();
    const pid_t child = fork();
    if (child == 0)
    {
        const WorkerSide::Lockdown done = WorkerSide::LockDown();
        // Builds with AddressSanitizer leave out Landlock and the filter.
        const bool landlockAsOffered = kAddressSanitizer
                                           ? done.landlockVersion == 0
                                           : (done.landlockVersion > 0) == landlock &&
                                                 done.signalsScoped == (done.landlockVersion >= kFirstScopedLandlock);
        const bool filterAsBuilt = done.systemCallFilter != kAddressSanitizer;
        _exit((done.noNewPrivileges ? 0 : 1) | (done.limits ? 0 : 2) | (landlockAsOffered ? 0 : 4) |
              (filterAsBuilt ? 0 : 8));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: privileges, 2: limits, 4: Landlock or its scopes, 8: system call filter";
}

// What a subverted decoder would try: each fails, or ends the worker.
TEST(Lockdown, RefusesEverythingButItsHandles)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "builds with AddressSanitizer leave out Landlock and the system call filter";
    Scratch scratch;
    const std::string secret = scratch / "segreto.txt";
    ASSERT_TRUE(Opens(secret, O_WRONLY | O_CREAT));
    const char* home = std::getenv("HOME");
    int channel[2]; // as the worker's, made before its lockdown
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel), 0);
    const struct
    {
        const char* what;
        std::function<bool()> act;
    } cases[] = {
        {"reading /etc/passwd", [] { return Opens("/etc/passwd", O_RDONLY); }},
        {"reading a file of the user's", [&] { return Opens(secret, O_RDONLY); }},
        {"writing a file of the user's", [&] { return Opens(secret, O_WRONLY); }},
        {"creating a file", [&] { return Opens(scratch / "nuovo.txt", O_WRONLY | O_CREAT); }},
        {"listing the home folder", [&] { return home && Opens(home, O_RDONLY | O_DIRECTORY); }},
        {"removing a file", [&] { return unlink(secret.c_str()) == 0; }},
        {"a socket to loopback",
         [] {
             const int fd = socket(AF_INET, SOCK_STREAM, 0);
             sockaddr_in address{};
             address.sin_family = AF_INET;
             address.sin_port = htons(9);
             address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
             // Refused at the socket already; a connection would then be a matter of a listener.
             return fd >= 0 &&
                    (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == ECONNREFUSED);
         }},
        {"running /bin/true",
         [] {
             char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
             execv("/bin/true", argv);
             return false;
         }},
        {"a new process", [] { return fork() >= 0; }},
        {"tracing itself", [] { return ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; }},
        {"a signal to the program", [] { return kill(getppid(), 0) == 0; }},
        {"an owner for its standard output", [] { return fcntl(STDOUT_FILENO, F_SETOWN, getpid()) == 0; }},
        {"a signal for its standard output", [] { return fcntl(STDOUT_FILENO, F_SETSIG, SIGKILL) == 0; }},
        {"signals when its standard output is ready",
         [] { return fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_ASYNC) == 0; }},
        {"sending a descriptor", [&] { return SendsDescriptor(channel[0], STDOUT_FILENO); }},
        {"executable memory", [] { return MapsExecutable(false); }},
        {"making memory executable", [] { return MapsExecutable(true); }},
        // Had they ended only the calling thread, the sleeping one would
        // keep the process until it is killed.
        {"a call of the x32 architecture",
         [] {
             SleepingThread();
             return syscall(0x40000000 + SYS_getpid) >= 0;
         }},
        {"a call of the i386 architecture",
         [] {
             SleepingThread();
             long pid = 20; // i386's getpid
             asm volatile("int $0x80" : "+a"(pid) : : "memory");
             return pid > 0;
         }},
        {"raising its own limits",
         [] {
             const rlimit more{RLIM_INFINITY, RLIM_INFINITY};
             return setrlimit(RLIMIT_NOFILE, &more) == 0;
         }},
    };
    for (const auto& c : cases)
    {
        const Ending ending = RunLockedDown(c.act);
        EXPECT_TRUE(Refused(ending)) << c.what << ": " << (ending.signalled ? "signal " : "exit ") << ending.value;
    }
    close(channel[0]);
    close(channel[1]);
    // Nothing happened to the files the acts aimed at.
    EXPECT_TRUE(Opens(secret, O_RDONLY));
    EXPECT_FALSE(Opens(scratch / "nuovo.txt", O_RDONLY));
}

// A call the filter stops ends the worker as before; under the worker's
// trace it is named first, on standard error, so that a library that needs
// a call the filter lacks is found from the trace alone.
TEST(Lockdown, NamesTheCallItStopsUnderTheTrace)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "builds with AddressSanitizer leave out the system call filter";
    const std::string named =
        "stopped by the system-call filter at call " + std::to_string(SYS_getppid) + " (getppid)\n";
    const struct
    {
        const char* trace;
        std::string expected;
    } cases[] = {
        {"quarbo.worker", named},
        {"other,quarbo.worker", named},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t child = fork();
        if (child == 0)
        {
            dup2(ends[1], STDERR_FILENO);
            setenv("WXTRACE", c.trace, 1);
            WorkerSide::LockDown();
            syscall(SYS_getppid);
            _exit(0);
        }
        close(ends[1]);
        std::string said;
        char buffer[256];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<size_t>(n));
        close(ends[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << c.trace;
        const std::string tail = said.substr(said.size() - std::min(said.size(), c.expected.size()));
        EXPECT_EQ(tail, c.expected) << c.trace << ": " << said;
        EXPECT_EQ(said.find('\n'), said.empty() ? std::string::npos : said.size() - 1) << "one line: " << said;
    }
}

// What a conversion does with the two handles it was given, and the memory
// and threads of decoding and scaling.
TEST(Lockdown, LeavesWhatAConversionNeeds)
{
    Scratch scratch;
    const std::string sourcePath = scratch / "sorgente.bin";
    const std::string bytes(100000, 'q');
    {
        const int fd = open(sourcePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    const int source = open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    const int output = open(scratch.operator/("").c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(source, 0);
    ASSERT_GE(output, 0);
    const unsigned cores = UsableCores();
    const struct
    {
        const char* what;
        std::function<bool()> act;
    } cases[] = {
        {"reading the source",
         [&] {
             std::string read(bytes.size(), '\0');
             struct stat status
             {
             };
             return fstat(source, &status) == 0 && status.st_size == static_cast<off_t>(bytes.size()) &&
                    pread(source, read.data(), read.size(), 0) == static_cast<ssize_t>(read.size()) &&
                    lseek(source, 10, SEEK_SET) == 10 && read == bytes;
         }},
        {"writing the output",
         [&] {
             return pwrite(output, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                    ftruncate(output, 10) == 0 && lseek(output, 0, SEEK_END) == 10;
         }},
        {"memory",
         [] {
             std::vector<char> block(std::size_t(64) << 20, 'x');
             void* mapped = mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             return block.back() == 'x' && mapped != MAP_FAILED && munmap(mapped, 1 << 20) == 0;
         }},
        {"threads, as many as the cores it may use",
         [&] {
             std::vector<std::thread> threads;
             int done[4] = {};
             for (int& flag : done)
                 threads.emplace_back([&flag] { flag = 1; });
             for (std::thread& thread : threads)
                 thread.join();
             return done[0] + done[1] + done[2] + done[3] == 4 && UsableCores() == cores;
         }},
        {"a message on standard error", [] { return std::fprintf(stderr, "%s", "") >= 0; }},
        {"a descriptor's flags",
         [&] {
             const int flags = fcntl(output, F_GETFL);
             return flags >= 0 && fcntl(output, F_SETFL, flags | O_NONBLOCK) == 0 &&
                    fcntl(output, F_SETFL, flags) == 0 && fcntl(output, F_SETFD, FD_CLOEXEC) == 0 &&
                    fcntl(output, F_GETFD) == FD_CLOEXEC;
         }},
        {"a copy of a descriptor",
         [&] {
             const int copy = fcntl(source, F_DUPFD_CLOEXEC, 0);
             return copy >= 0 && close(copy) == 0;
         }},
    };
    for (const auto& c : cases)
    {
        const Ending ending = RunLockedDown(c.act);
        EXPECT_TRUE(!ending.signalled && ending.value == 0)
            << c.what << ": " << (ending.signalled ? "signal " : "exit ") << ending.value;
    }
    // A crash still ends the worker as a crash, not as a refused call.
    const Ending crash = RunLockedDown([] {
        std::abort();
        return true;
    });
    EXPECT_TRUE(crash.signalled && crash.value == SIGABRT) << crash.value;
    close(source);
    close(output);
}
