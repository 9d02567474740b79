/*
 * Builds the two things that confine a worker: a job object carrying resource and desktop limits,
 * and a restricted low-integrity token derived from the program's own. The two limit functions
 * only fill structures, which the job function then applies to a new unnamed job. An empty handle
 * stands for failure, so callers must test the result before using it.
 */
#include "common/WorkerRightsWindows.h"

#include <wx/log.h>

#include "common/WorkerProcess.h"
#include "common/WorkerProtocol.h"

JOBOBJECT_EXTENDED_LIMIT_INFORMATION WorkerJobLimits()
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // The memory and process-count values set below take effect only because their flags are named
    // here.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                              JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                                              JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(kWorkerMemoryLimit);
    return limits;
}

JOBOBJECT_BASIC_UI_RESTRICTIONS WorkerDesktopLimits()
{
    JOBOBJECT_BASIC_UI_RESTRICTIONS desktop{};
    desktop.UIRestrictionsClass = JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                                  JOB_OBJECT_UILIMIT_WRITECLIPBOARD | JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS |
                                  JOB_OBJECT_UILIMIT_DISPLAYSETTINGS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                                  JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_EXITWINDOWS;
    return desktop;
}

KernelHandle WorkerJobObject()
{
    KernelHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job)
        return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = WorkerJobLimits();
    // On failure the local handle closes the half-configured job, so no job without its memory and
    // process limits is returned.
    if (!SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return KernelHandle();
    // Wine does not implement desktop restrictions; Windows has them.
    JOBOBJECT_BASIC_UI_RESTRICTIONS desktop = WorkerDesktopLimits();
    if (!SetInformationJobObject(job.Get(), JobObjectBasicUIRestrictions, &desktop, sizeof desktop))
        wxLogTrace(kWorkerTrace, "no desktop restrictions for the worker: %s", wxSysErrorMsgStr());
    return job;
}

KernelHandle WorkerToken()
{
    HANDLE own = nullptr;
    // Duplicating is needed to derive the restricted token, adjusting defaults to change its
    // integrity level, and assigning to start a process with it; the derived handle gets the same
    // access rights.
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT, &own))
        return KernelHandle();
    const KernelHandle ownToken(own);
    HANDLE restricted = nullptr;
    // This flag removes every privilege except SeChangeNotifyPrivilege.
    if (!CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 0, nullptr, 0, nullptr, 0, nullptr, &restricted))
        return KernelHandle();
    KernelHandle token(restricted);
    SID_IDENTIFIER_AUTHORITY labels = SECURITY_MANDATORY_LABEL_AUTHORITY;
    PSID low = nullptr;
    if (!AllocateAndInitializeSid(&labels, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0, &low))
        return KernelHandle();
    TOKEN_MANDATORY_LABEL integrity{};
    integrity.Label.Attributes = SE_GROUP_INTEGRITY;
    integrity.Label.Sid = low;
    // The label only points to the SID, so the SID must live until this call has returned.
    const BOOL lowered = SetTokenInformation(token.Get(), TokenIntegrityLevel, &integrity,
                                             static_cast<DWORD>(sizeof integrity + GetLengthSid(low)));
    FreeSid(low);
    // The move is required, as a KernelHandle cannot be copied.
    return lowered ? std::move(token) : KernelHandle();
}
