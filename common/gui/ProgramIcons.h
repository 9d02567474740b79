#pragma once

#include <wx/iconbndl.h>

// The program's icon at the sizes title bars, task bars and window switchers
// ask for, made from the same artwork as the desktop entry's icon.
wxIconBundle ProgramIcons();
