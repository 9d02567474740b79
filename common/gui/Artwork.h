#pragma once

#include <wx/bmpbndl.h>

// The pictures of the windows, each drawn at its size and again at twice its
// size for screens scaled to 200 %, on a transparent background. The toolkit
// picks the version for the screen, and scales between them for others.
wxBitmapBundle ImageTaskPicture();
wxBitmapBundle AudioTaskPicture();
wxBitmapBundle LogoPicture();

// The toolkit reads the pictures' PNG bytes through its PNG reader, which
// must be added once before.
void AddPngReader();
