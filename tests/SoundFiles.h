#pragma once

#include <sndfile.h>
#include <wx/string.h>

#include "audio/codec/SndFile.h"

// Opens the file by its path, as the tests make and read their sounds:
// narrow in the file system's encoding off Windows, the whole wide path on
// Windows. The conversion itself reads only through an open source.
SndFile OpenSndFile(const wxString& path, int mode, SF_INFO& info);
