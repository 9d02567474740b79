#include "common/WorkerProcess.h"

#include <windows.h>

#include <string>

#include "common/ChannelWindows.h"

namespace
{
LONG WINAPI EndAtOnce(EXCEPTION_POINTERS* exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
} // namespace

namespace WorkerSide
{
void SetUp()
{
    // The program put this process in a job with the memory limit before it
    // ran. A crash ends it at once: nobody is there to answer an error
    // dialog or a debugger, and the program reports the crash itself.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndAtOnce);
}

bool Send(const std::string& bytes)
{
    return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

ChannelRead Receive(std::string& into, std::optional<std::chrono::milliseconds> wait)
{
    return ReadAvailable(GetStdHandle(STD_INPUT_HANDLE), into, wait ? static_cast<DWORD>(wait->count()) : INFINITE);
}

// The program duplicated its handles into this process and wrote their values.
NativeFile HandedFile(const std::string& name)
{
    if (name.empty() || name.size() > 20 || name.find_first_not_of("0123456789") != std::string::npos)
        return kNoNativeFile;
    return static_cast<NativeFile>(std::stoull(name));
}
} // namespace WorkerSide
