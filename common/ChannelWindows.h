#pragma once

#include <windows.h>

#include <string>

#include "common/WorkerProcess.h"

// The channel between the program and a worker on Windows, two anonymous
// pipes that are the worker's standard input and output, as both sides read
// and write them.

// Writes all of the bytes.
bool WriteAll(HANDLE pipe, const std::string& bytes);

// Appends what is there, waiting at most `waitMilliseconds` for the first
// byte; INFINITE waits as long as it takes.
ChannelRead ReadAvailable(HANDLE pipe, std::string& into, DWORD waitMilliseconds);
