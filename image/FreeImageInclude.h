#pragma once

// FreeImage.h defines _WINDOWS_ off Windows, to guard its own copies of the
// Windows types. wxWidgets reads that macro as "<windows.h> was included" and
// then pulls in headers that exist only on Windows, so it must not outlive
// the include. Include FreeImage through this header only.
#include <FreeImage.h>
#ifndef _WIN32
#undef _WINDOWS_
#endif
