/*
 * Asks Windows about the running process itself and strings together one word for each restriction
 * found. The token answers for integrity level and privileges, then the job the process runs in
 * answers for its limits. The checks run in a fixed order, so the same restrictions give the same
 * string. A query that fails adds no word, just as if the restriction were absent.
 */
#include "fake/RightsGiven.h"

#include <windows.h>

#include <vector>

#include "common/WorkerProcess.h"

namespace
{
// Asks twice: the first call has no buffer and only reports the size, the second fills a buffer of
// that size. Empty on failure, which both callers turn into false.
std::vector<char> TokenInformation(TOKEN_INFORMATION_CLASS kind)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<char> bytes(size);
    if (size == 0 || !GetTokenInformation(token, kind, bytes.data(), size, &size))
        bytes.clear();
    CloseHandle(token);
    return bytes;
}

bool AtLowIntegrity()
{
    const std::vector<char> bytes = TokenInformation(TokenIntegrityLevel);
    if (bytes.empty())
        return false;
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(bytes.data())->Label.Sid;
    // The level is the last part of the SID: with a count of 1, index 0 is read.
    const DWORD level = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
    return level == SECURITY_MANDATORY_LOW_RID;
}

// A token stripped of its privileges keeps only the right to pass through
// folders (SeChangeNotifyPrivilege).
bool WithoutPrivileges()
{
    const std::vector<char> bytes = TokenInformation(TokenPrivileges);
    if (bytes.empty())
        return false;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(bytes.data());
    LUID passThrough{};
    LookupPrivilegeValueW(nullptr, SE_CHANGE_NOTIFY_NAME, &passThrough);
    // Being disabled does not excuse a privilege: its presence alone gives false. An empty list
    // gives true.
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
    {
        const LUID luid = privileges->Privileges[i].Luid;
        if (luid.LowPart != passThrough.LowPart || luid.HighPart != passThrough.HighPart)
            return false;
    }
    return true;
}
} // namespace

std::string RightsGiven()
{
    std::string rights;
    const auto add = [&rights](bool given, const char* word) {
        if (given)
            rights += rights.empty() ? word : std::string(" ") + word;
    };
    add(AtLowIntegrity(), "low-integrity");
    add(WithoutPrivileges(), "no-privileges");
    // Asked of no job handle: the job this process runs in.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr))
    {
        const DWORD flags = limits.BasicLimitInformation.LimitFlags;
        // The flag says the limit is in force, the number what it is: a job allowing 2 processes
        // adds no word.
        add((flags & JOB_OBJECT_LIMIT_ACTIVE_PROCESS) && limits.BasicLimitInformation.ActiveProcessLimit == 1,
            "one-process");
        add(flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE, "kill-on-close");
        add((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) && limits.ProcessMemoryLimit == kWorkerMemoryLimit,
            "memory-limit");
    }
    JOBOBJECT_BASIC_UI_RESTRICTIONS desktop{};
    add(QueryInformationJobObject(nullptr, JobObjectBasicUIRestrictions, &desktop, sizeof desktop, nullptr) &&
            (desktop.UIRestrictionsClass & JOB_OBJECT_UILIMIT_DESKTOP) &&
            (desktop.UIRestrictionsClass & JOB_OBJECT_UILIMIT_HANDLES),
        "desktop-limits");
    return rights;
}
