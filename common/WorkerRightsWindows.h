#pragma once

// What a Windows worker is allowed to do: the token it runs with and the job
// that holds it, made by the program for each worker it starts.

#include <windows.h>

#include <utility>

// A kernel handle that is closed when it goes away.
class KernelHandle
{
public:
    KernelHandle() : m_handle(nullptr) {}
    explicit KernelHandle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~KernelHandle()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    KernelHandle(KernelHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;

    HANDLE Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HANDLE m_handle;
};

// A worker may commit at most kWorkerMemoryLimit, an unhandled exception
// ends it without an error dialog, it ends with its job's last handle, so no
// worker outlives the program, and it can start no other process.
JOBOBJECT_EXTENDED_LIMIT_INFORMATION WorkerJobLimits();
// Nor may it touch the desktop: no windows of others, no clipboard, no global
// atoms, no display or system settings, no logoff.
JOBOBJECT_BASIC_UI_RESTRICTIONS WorkerDesktopLimits();
// A job for one worker with those limits. None when the system refuses them
// (the desktop limits aside, which Wine lacks).
KernelHandle WorkerJobObject();

// The worker's token: the program's own, without its privileges and at low
// integrity. Windows lets a low-integrity process write no file, folder or
// registry key of the user's (those are at medium integrity) and open none
// of the user's other processes; the files the program hands it were opened
// by the program and stay usable. None when it cannot be made.
KernelHandle WorkerToken();
