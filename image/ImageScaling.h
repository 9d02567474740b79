#pragma once

#include "image/FreeImageBitmap.h"

// Scales to the given size with FreeImage's Lanczos3 filter. An unchanged
// size is handed on as it is. Standard 24- and 32-bit bitmaps are filtered
// here, on up to `cores` cores (0: all of them), with FreeImage's weights and
// its order of sums, so the result is pixel for pixel the one
// FreeImage_Rescale gives, with the same metadata, in a fraction of its
// time; other pixel types go through FreeImage_Rescale. Null when scaling
// fails.
//
// A picture that will be turned a quarter once scaled is scaled as
// FreeImage_Rescale would scale it turned: its two passes swap their order,
// so that scaling and then turning gives the pixels of turning and then
// scaling.
enum class TurnAfter
{
    None,
    Quarter,
};
FreeImageBitmap ScaleWithLanczos(FreeImageBitmap image, int width, int height, unsigned cores = 0,
                                 TurnAfter turn = TurnAfter::None);
