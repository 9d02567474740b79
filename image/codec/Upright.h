#pragma once

#include "image/codec/FreeImageBitmap.h"
#include "image/codec/ImageHeader.h"

// Pictures stored turned or mirrored, as their EXIF orientation says, made
// to stand as they were taken.

// Flips and turns the stored rows so that the picture stands as it was
// taken. Each orientation is a mirror image or not, then a turn, in
// FreeImage's counter-clockwise degrees.
FreeImageBitmap TurnUpright(FreeImageBitmap image, Orientation orientation);

// Scales the picture as stored, then turns it upright to `width` x `height`:
// turning the result costs a fraction of turning the whole decoded photo and
// needs no second copy of it.
FreeImageBitmap ScaleUpright(FreeImageBitmap image, Orientation orientation, int width, int height, unsigned cores);
