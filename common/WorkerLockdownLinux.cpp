#include "common/WorkerLockdown.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Sanitizer.h"
#include "common/WorkerProcess.h"

namespace
{
// Descriptors the worker may hold at once: the standard three, the channel,
// the source and the output, and a few for the libraries' own use.
constexpr rlim_t kOpenFiles = 16;
// The largest result a conversion may write: generous, since a
// 268-megapixel TIFF takes about 1 GiB, but a bound on a runaway encoder.
constexpr rlim_t kFileSize = rlim_t(4) << 30;

// Every file system right the kernel's Landlock version knows: the first
// version has 13, the second adds linking across folders, the third
// truncation, the fifth device ioctls.
std::uint64_t FileSystemRights(int version)
{
    const int rights = version >= 5 ? 16 : version >= 3 ? 15 : version == 2 ? 14 : 13;
    return (std::uint64_t(1) << rights) - 1;
}

// A ruleset that handles every right and grants none: once in force, no
// file can be opened, made, removed or run. Descriptors open already stay
// usable. Its descriptor, and the kernel's Landlock version; none (and 0)
// where the kernel has no Landlock.
struct FileSystemRuleset
{
    int fd = -1;
    int version = 0;
    bool scoped = false; // signals and abstract sockets kept within
};

// From the sixth version on, a ruleset can also keep its process from
// signalling processes outside it (which covers the signal a descriptor's
// owner gets, F_SETOWN) and from connecting to abstract Unix sockets.
// Debian 12's headers predate them.
constexpr std::uint64_t kScopeAbstractUnixSocket = 1 << 0;
constexpr std::uint64_t kScopeSignal = 1 << 1;

struct RulesetAttributes
{
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet;
    std::uint64_t scoped;
};

FileSystemRuleset NoFileSystemRuleset()
{
    const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (version <= 0)
        return {};
    RulesetAttributes ruleset{FileSystemRights(static_cast<int>(version)), 0,
                              version >= 6 ? kScopeAbstractUnixSocket | kScopeSignal : 0};
    // An older kernel takes only the fields it knows.
    const size_t size = version >= 6 ? sizeof ruleset : sizeof ruleset.handledAccessFs;
    const long fd = syscall(SYS_landlock_create_ruleset, &ruleset, size, 0);
    return fd < 0 ? FileSystemRuleset{}
                  : FileSystemRuleset{static_cast<int>(fd), static_cast<int>(version), ruleset.scoped != 0};
}

int RestrictFileSystem(const FileSystemRuleset& ruleset)
{
    if (ruleset.fd < 0)
        return 0;
    const long restricted = syscall(SYS_landlock_restrict_self, ruleset.fd, 0);
    close(ruleset.fd);
    return restricted == 0 ? ruleset.version : 0;
}

struct FilterRelease
{
    void operator()(void* filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterRelease>;

// Calls on open descriptors, memory, threads, time and the process itself.
constexpr int kAllowed[] = {
    SCMP_SYS(read),
    SCMP_SYS(write),
    SCMP_SYS(readv),
    SCMP_SYS(writev),
    SCMP_SYS(pread64),
    SCMP_SYS(pwrite64),
    SCMP_SYS(preadv),
    SCMP_SYS(pwritev),
    SCMP_SYS(lseek),
    SCMP_SYS(close),
    SCMP_SYS(fstat),
    SCMP_SYS(ftruncate),
    SCMP_SYS(fsync),
    SCMP_SYS(fdatasync),
    SCMP_SYS(poll),
    SCMP_SYS(ppoll),
    SCMP_SYS(recvmsg),
    SCMP_SYS(recvfrom),
    SCMP_SYS(sendto),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(madvise),
    SCMP_SYS(brk),
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(sched_yield),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(membarrier),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(getuid),
    SCMP_SYS(geteuid),
    SCMP_SYS(getgid),
    SCMP_SYS(getegid),
    SCMP_SYS(sysinfo),
    SCMP_SYS(uname),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(time),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep),
    SCMP_SYS(getrandom),
};

// Calls that name a file: they fail, as on a system where the file is out
// of reach. glibc and the libraries probe a few files (the processor count
// in /sys, locale data) and carry on without them.
constexpr int kRefused[] = {
    SCMP_SYS(open),       SCMP_SYS(openat),   SCMP_SYS(openat2),    SCMP_SYS(creat),
    SCMP_SYS(stat),       SCMP_SYS(lstat),    SCMP_SYS(access),     SCMP_SYS(faccessat),
    SCMP_SYS(faccessat2), SCMP_SYS(readlink), SCMP_SYS(readlinkat),
};

// A descriptor's flags, and copies of it; not its owner, the signal it
// sends (F_SETOWN, F_SETSIG, O_ASYNC: a way to signal any process of the
// user), leases or notifications. Any other command ends the worker.
constexpr scmp_datum_t kDescriptorCommands[] = {F_GETFD, F_SETFD, F_GETFL, F_DUPFD, F_DUPFD_CLOEXEC};

bool AddDescriptorRules(scmp_filter_ctx filter)
{
    for (const scmp_datum_t command : kDescriptorCommands)
        if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1, SCMP_A1(SCMP_CMP_EQ, command)) != 0)
            return false;
    const auto async = static_cast<scmp_datum_t>(O_ASYNC);
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 2, SCMP_A1(SCMP_CMP_EQ, F_SETFL),
                            SCMP_A2(SCMP_CMP_MASKED_EQ, async, 0)) == 0;
}

// Memory that is writable or executable, never executable memory made at
// run time: no library the worker loads makes code once it is locked down,
// so code brought in by a crafted file stays data.
bool AddMemoryRules(scmp_filter_ctx filter)
{
    const auto exec = static_cast<scmp_datum_t>(PROT_EXEC);
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, exec, 0)) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mprotect), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, exec, 0)) == 0;
}

bool AddRules(scmp_filter_ctx filter)
{
    if (!AddDescriptorRules(filter) || !AddMemoryRules(filter))
        return false;
    for (const int call : kAllowed)
        if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0)
            return false;
    for (const int call : kRefused)
        if (seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), call, 0) != 0)
            return false;
    const pid_t self = getpid();
    const auto emptyPath = static_cast<scmp_datum_t>(AT_EMPTY_PATH);
    return
        // Threads, but no new process: clone only with CLONE_THREAD. clone3
        // passes its flags in memory, out of the filter's sight; without it
        // glibc falls back to clone.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                         SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0 &&
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 &&
        // fstat as glibc makes it: a descriptor and an empty path. The
        // filter sees the path's address, not its characters, so a path
        // that is not empty passes too when AT_EMPTY_PATH is set: the
        // metadata of a file by name (existence, size, owner, times), never
        // its contents.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1,
                         SCMP_A3(SCMP_CMP_MASKED_EQ, emptyPath, emptyPath)) == 0 &&
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(newfstatat), 1,
                         SCMP_A3(SCMP_CMP_MASKED_EQ, emptyPath, 0)) == 0 &&
        // Reading a limit (pthread_create reads the stack's), not setting one.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0),
                         SCMP_A2(SCMP_CMP_EQ, 0)) == 0 &&
        // Signals to itself only (abort).
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                         SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(self))) == 0 &&
        // isatty on standard error, as stdio asks before its first write.
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl), 0) == 0 &&
        // Decoders name their threads (dav1d's AVIF threads among them);
        // nothing else prctl can do is let through.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1,
                         SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(PR_SET_NAME))) == 0;
}

// The filter as the kernel takes it, compiled by libseccomp; empty when it
// could not be made.
std::vector<sock_filter> CompiledFilter()
{
    // A call the rules do not name traps into StopAtFilteredCall, which
    // ends the worker as a refused call always did.
    const Filter filter(seccomp_init(SCMP_ACT_TRAP));
    if (!filter || !AddRules(filter.get()))
        return {};
    // A call of another architecture (x32's numbers among them) ends the
    // whole worker, not just the calling thread, which would leave the rest
    // waiting on it.
    if (seccomp_attr_set(filter.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0)
        return {};
    const int memory = static_cast<int>(syscall(SYS_memfd_create, "seccomp", 0));
    if (memory < 0)
        return {};
    std::vector<sock_filter> program;
    struct stat written
    {
    };
    if (seccomp_export_bpf(filter.get(), memory) == 0 && fstat(memory, &written) == 0 &&
        written.st_size % sizeof(sock_filter) == 0)
    {
        program.resize(static_cast<size_t>(written.st_size) / sizeof(sock_filter));
        const auto bytes = static_cast<ssize_t>(program.size() * sizeof(sock_filter));
        if (pread(memory, program.data(), static_cast<size_t>(bytes), 0) != bytes)
            program.clear();
    }
    close(memory);
    return program;
}

// Whether the developer asked for the worker's trace (WXTRACE, as the
// toolkit reads it): the worker then says which call the filter stopped.
bool WorkerTraceWanted()
{
    const char* masks = std::getenv("WXTRACE");
    if (!masks)
        return false;
    std::string rest = masks;
    for (size_t start = 0; start <= rest.size();)
    {
        const size_t end = std::min(rest.find_first_of(",;:", start), rest.size());
        if (rest.compare(start, end - start, kWorkerTrace) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The names of the system calls, looked up ahead: the signal handler may
// not allocate. Empty unless the trace is wanted.
struct CallNames
{
    std::vector<std::unique_ptr<char, decltype(&std::free)>> names;

    const char* Of(long call) const
    {
        return call >= 0 && static_cast<size_t>(call) < names.size() && names[static_cast<size_t>(call)]
                   ? names[static_cast<size_t>(call)].get()
                   : "?";
    }
};

CallNames& FilteredCallNames()
{
    static CallNames names;
    return names;
}

void LookUpCallNames()
{
    constexpr int kCalls = 512;
    CallNames& table = FilteredCallNames();
    for (int call = 0; call < kCalls; ++call)
        table.names.emplace_back(seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, call), &std::free);
}

// Writes the number in decimal into the end of `buffer`; returns where it starts.
char* Decimal(long value, char* end)
{
    char* at = end;
    const bool negative = value < 0;
    unsigned long digits = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do
        *--at = static_cast<char>('0' + digits % 10);
    while ((digits /= 10) != 0);
    if (negative)
        *--at = '-';
    return at;
}

void WriteText(const char* text)
{
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
}

// A call the filter does not allow ends the worker with SIGSYS; the call
// itself never runs. Under the worker's trace, one line on standard error
// names it first, so that a library that needs a call the filter lacks is
// found from the trace instead of the kernel's audit log.
void StopAtFilteredCall(int, siginfo_t* info, void*)
{
    if (!FilteredCallNames().names.empty())
    {
        char number[24];
        WriteText("Trace: (");
        WriteText(kWorkerTrace);
        WriteText(") worker stopped by the system-call filter at call ");
        number[sizeof number - 1] = '\0';
        WriteText(Decimal(info->si_syscall, number + sizeof number - 1));
        WriteText(" (");
        WriteText(FilteredCallNames().Of(info->si_syscall));
        WriteText(")\n");
    }
    // SA_RESETHAND made the action the default again, and SA_NODEFER leaves
    // the signal unblocked: this ends the whole process at once.
    syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), SIGSYS);
}

bool TrapFilteredCalls()
{
    struct sigaction action
    {
    };
    action.sa_sigaction = StopAtFilteredCall;
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGSYS, &action, nullptr) == 0;
}

// In force for every thread of the process at once.
bool FilterSystemCalls(std::vector<sock_filter>& program)
{
    if (program.empty() || !TrapFilteredCalls())
        return false;
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) == 0;
}

// AddressSanitizer's leak check at exit reads /proc, which neither Landlock
// nor the filter would let it open: its builds leave both out.
constexpr bool kFilesAndCallsLocked = !kAddressSanitizer;

// What the lockdown puts in force, made while the worker still waits for its
// request, so that the lockdown itself is a few system calls.
struct Prepared
{
    bool ready = false;
    FileSystemRuleset ruleset;
    std::vector<sock_filter> program;
};

Prepared& Ahead()
{
    static Prepared prepared;
    return prepared;
}

bool Limit(int resource, rlim_t most)
{
    const rlimit limit{most, most};
    return setrlimit(resource, &limit) == 0;
}
} // namespace

namespace WorkerSide
{
void PrepareLockDown()
{
    Prepared& ahead = Ahead();
    if (ahead.ready)
        return;
    if (kFilesAndCallsLocked)
    {
        ahead.ruleset = NoFileSystemRuleset();
        ahead.program = CompiledFilter();
        if (WorkerTraceWanted())
            LookUpCallNames();
    }
    ahead.ready = true;
}

Lockdown LockDown()
{
    PrepareLockDown();
    Prepared& ahead = Ahead();
    Lockdown done;
    done.limits = Limit(RLIMIT_NOFILE, kOpenFiles) && Limit(RLIMIT_FSIZE, kFileSize);
    done.noNewPrivileges = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
    done.landlockVersion = RestrictFileSystem(ahead.ruleset);
    done.signalsScoped = done.landlockVersion > 0 && ahead.ruleset.scoped;
    done.systemCallFilter = FilterSystemCalls(ahead.program);
    return done;
}
} // namespace WorkerSide
