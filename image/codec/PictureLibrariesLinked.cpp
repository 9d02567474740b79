/*
 * Fills both tables with the addresses of functions linked into the program, so neither Heif() nor
 * Jxl() returns null.
 */
#include "image/codec/PictureLibraries.h"

// The trailing comma separates the initialisers, which are matched to fields by position.
#define QUARBO_LIBRARY_LINKED(name) &::name,
const HeifFunctions* Heif()
{
    static const HeifFunctions linked{QUARBO_HEIF_FUNCTIONS(QUARBO_LIBRARY_LINKED)};
    return &linked;
}

const JxlFunctions* Jxl()
{
    static const JxlFunctions linked{QUARBO_JXL_FUNCTIONS(QUARBO_LIBRARY_LINKED)};
    return &linked;
}
#undef QUARBO_LIBRARY_LINKED

void LoadPictureLibraries() {}
