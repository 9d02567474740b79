#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/WorkerProcess.h"

// The channel between the program and a worker on Linux, one socket that is
// the worker's standard input and output, as both sides read and write it.

// The most descriptors one message may carry: a source and an output.
constexpr std::size_t kMostHanded = 2;

// Writes all of the bytes.
bool WriteAll(int fd, const std::string& bytes);

// Appends what is there, waiting at most `waitMilliseconds` for the first
// byte (a negative wait waits as long as it takes). Given `handed`, keeps the
// descriptors that came along there: only the worker takes descriptors.
ChannelRead ReadAvailable(int fd, std::string& into, int waitMilliseconds, std::vector<int>* handed = nullptr);
