#pragma once

// Ends processes by their id, the way a crash or the system would end them,
// and finds this process's own children.

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <wx/msw/wrapwin.h>

#include <tlhelp32.h>
#else
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/string.h>

#include "TempFolder.h"
#include "common/NativePath.h"

// Calls step, which waits a little itself or is quick, until it returns true;
// false once the limit has passed, so that a worker that never does what a
// test waits for fails that test instead of hanging the suite.
inline bool KeepsTrying(const std::function<bool()>& step, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!step())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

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

// The ids of this process's children.
inline std::vector<long> ChildProcesses()
{
    std::vector<long> children;
#ifdef _WIN32
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return children;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    // Wine starts its desktop, explorer.exe, as a child of the first program
    // that opens a window: no worker of ours.
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    {
        if (entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, L"explorer.exe") != 0)
            children.push_back(static_cast<long>(entry.th32ProcessID));
    }
    CloseHandle(snapshot);
#else
    // Each thread keeps its own list, and workers are started from several.
    wxDir tasks("/proc/self/task");
    wxString task;
    for (bool more = tasks.IsOpened() && tasks.GetFirst(&task); more; more = tasks.GetNext(&task))
    {
        std::istringstream list(FileBytes("/proc/self/task/" + task + "/children"));
        for (long id; list >> id;)
            children.push_back(id);
    }
#endif
    return children;
}

// The child of this process that is part way through writing its output
// into folder (0 while there is none). Linux's output is unnamed until
// finished, so /proc tells whose it is. On Windows the program names the
// output's temporary after itself and hands it to its worker: the caller
// makes sure the one child is that worker, by ending the spare one first.
inline long ChildWritingIn(const wxString& folder)
{
#ifdef _WIN32
    wxDir entries(folder);
    wxString name;
    bool writing = false;
    for (bool more = entries.IsOpened() && entries.GetFirst(&name, ".quarbo-*.tmp", wxDIR_FILES | wxDIR_HIDDEN); more;
         more = entries.GetNext(&name))
        writing = writing || wxFileName::GetSize(folder + "/" + name) > 0;
    const std::vector<long> children = ChildProcesses();
    return writing && children.size() == 1 ? children.front() : 0;
#else
    const wxString prefix = folder + "/";
    for (long child : ChildProcesses())
    {
        const wxString descriptors = wxString::Format("/proc/%ld/fd", child);
        wxDir fds(descriptors);
        wxString fd;
        for (bool more = fds.IsOpened() && fds.GetFirst(&fd); more; more = fds.GetNext(&fd))
        {
            const wxString link = descriptors + "/" + fd;
            char bytes[4096];
            const ssize_t length = readlink(FileSystemPath(link).c_str(), bytes, sizeof bytes - 1);
            if (length <= 0)
                continue;
            const wxString opened(bytes, *wxConvFileName, static_cast<size_t>(length));
            if (opened.StartsWith(prefix) && wxFileName::GetSize(link) > 0)
                return child;
        }
    }
    return 0;
#endif
}

// Once a worker of this process has written part of its output into folder,
// ends it the way a crash or the system would. True when it did.
inline bool EndWorkerOnceWriting(const wxString& folder)
{
    const long worker = ChildWritingIn(folder);
    if (worker == 0)
        return false;
    EndProcess(worker);
    return true;
}
