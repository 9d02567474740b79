// The rights each Windows worker starts with: the token and the job the
// program makes for it. Wine accepts both but keeps neither: its tokens have
// no integrity level and keep their privileges, its jobs hold no limits to
// read back, and it refuses the desktop limits. Under Wine, therefore, what
// is checked is what the program asks for, and that the system accepts it;
// on Windows, what the token and the job then hold.

#include <gtest/gtest.h>

#include <vector>

#include "ChildProcesses.h"
#include "common/WorkerProcess.h"
#include "common/WorkerRightsWindows.h"

namespace
{
std::vector<char> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind)
{
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<char> bytes(size);
    if (size == 0 || !GetTokenInformation(token, kind, bytes.data(), size, &size))
        bytes.clear();
    return bytes;
}

DWORD IntegrityLevel(HANDLE token)
{
    const std::vector<char> bytes = TokenInformation(token, TokenIntegrityLevel);
    if (bytes.empty())
        return 0;
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(bytes.data())->Label.Sid;
    return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
}

// A token stripped of its privileges keeps only the right to pass through
// folders it may not read.
bool HoldsOnlyThePassThroughPrivilege(HANDLE token)
{
    const std::vector<char> bytes = TokenInformation(token, TokenPrivileges);
    if (bytes.empty())
        return false;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(bytes.data());
    LUID passThrough{};
    LookupPrivilegeValueW(nullptr, L"SeChangeNotifyPrivilege", &passThrough);
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
    {
        const LUID luid = privileges->Privileges[i].Luid;
        if (luid.LowPart != passThrough.LowPart || luid.HighPart != passThrough.HighPart)
            return false;
    }
    return true;
}
} // namespace

TEST(WorkerRights, TheTokenHasNoPrivilegesAndLowIntegrity)
{
    const KernelHandle token = WorkerToken();
    ASSERT_TRUE(token);
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine's tokens keep no integrity level and all their privileges";
    EXPECT_EQ(IntegrityLevel(token.Get()), static_cast<DWORD>(SECURITY_MANDATORY_LOW_RID));
    EXPECT_TRUE(HoldsOnlyThePassThroughPrivilege(token.Get()));
}

TEST(WorkerRights, TheJobAllowsOneProcessItsMemoryAndNoDesktop)
{
    const JOBOBJECT_EXTENDED_LIMIT_INFORMATION asked = WorkerJobLimits();
    const DWORD flags = asked.BasicLimitInformation.LimitFlags;
    EXPECT_TRUE(flags & JOB_OBJECT_LIMIT_ACTIVE_PROCESS);
    EXPECT_EQ(asked.BasicLimitInformation.ActiveProcessLimit, 1u);
    EXPECT_TRUE(flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE);
    EXPECT_TRUE(flags & JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION);
    EXPECT_TRUE(flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY);
    EXPECT_EQ(asked.ProcessMemoryLimit, kWorkerMemoryLimit);
    const DWORD desktop = WorkerDesktopLimits().UIRestrictionsClass;
    for (DWORD limit : {JOB_OBJECT_UILIMIT_HANDLES, JOB_OBJECT_UILIMIT_READCLIPBOARD, JOB_OBJECT_UILIMIT_WRITECLIPBOARD,
                        JOB_OBJECT_UILIMIT_DESKTOP, JOB_OBJECT_UILIMIT_GLOBALATOMS, JOB_OBJECT_UILIMIT_EXITWINDOWS})
        EXPECT_TRUE(desktop & limit) << limit;

    const KernelHandle job = WorkerJobObject();
    ASSERT_TRUE(job);
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine's jobs hold no limits to read back";
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION held{};
    ASSERT_TRUE(QueryInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &held, sizeof held, nullptr));
    EXPECT_EQ(held.BasicLimitInformation.LimitFlags, flags);
    EXPECT_EQ(held.BasicLimitInformation.ActiveProcessLimit, 1u);
    EXPECT_EQ(held.ProcessMemoryLimit, kWorkerMemoryLimit);
    JOBOBJECT_BASIC_UI_RESTRICTIONS heldDesktop{};
    ASSERT_TRUE(
        QueryInformationJobObject(job.Get(), JobObjectBasicUIRestrictions, &heldDesktop, sizeof heldDesktop, nullptr));
    EXPECT_EQ(heldDesktop.UIRestrictionsClass, desktop);
}
