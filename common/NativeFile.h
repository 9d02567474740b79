#pragma once

#include <cstdint>

// An open file as the system knows it, in a number that fits either kind: a
// descriptor on POSIX systems, a HANDLE on Windows. This is how the program
// hands the worker the files it opened for it.
using NativeFile = std::intptr_t;
constexpr NativeFile kNoNativeFile = -1;
