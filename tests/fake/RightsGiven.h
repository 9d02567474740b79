#pragma once

#include <string>

// What the program's start left this process allowed to do, in words such
// as "low-integrity no-privileges one-process kill-on-close memory-limit
// desktop-limits": what a test asks the stand-in to report. Empty where the
// program leaves the lockdown to the worker itself (everywhere but Windows).
std::string RightsGiven();
