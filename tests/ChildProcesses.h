#pragma once

// Ends processes by their id, the way a crash or the system would end them,
// and finds this process's own children.

#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#else
#include <signal.h>
#include <sys/types.h>
#endif

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/string.h>

#include "TempFolder.h"

inline void EndProcess(long id)
{
#ifdef _WIN32
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id)))
    {
        TerminateProcess(process, 9);
        CloseHandle(process);
    }
#else
    kill(static_cast<pid_t>(id), SIGKILL);
#endif
}

// Wine runs Windows programs faithfully but for a few limits it accepts and
// does not enforce.
inline bool RunningUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// The ids of this process's children, from every thread's list in /proc
// (Linux only: empty elsewhere).
inline std::vector<long> ChildProcesses()
{
    std::vector<long> children;
    if (!wxDir::Exists("/proc/self/task"))
        return children;
    wxDir tasks("/proc/self/task");
    wxString task;
    for (bool more = tasks.IsOpened() && tasks.GetFirst(&task); more; more = tasks.GetNext(&task))
    {
        std::istringstream list(FileBytes("/proc/self/task/" + task + "/children"));
        for (long id; list >> id;)
            children.push_back(id);
    }
    return children;
}

// Once a conversion has written part of its output, ends this process's
// workers. True when it did.
inline bool EndWorkersOnceWriting(const wxString& output)
{
    if (!wxFileName::FileExists(output) || wxFileName::GetSize(output) == 0)
        return false;
    for (long child : ChildProcesses())
        EndProcess(child);
    return true;
}
