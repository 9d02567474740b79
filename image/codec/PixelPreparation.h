#pragma once

#include "image/FreeImageInclude.h"
#include "image/ImageFormats.h"
#include "image/codec/FreeImageBitmap.h"

// A loaded picture's pixels brought into a form its target stores: 16-bit
// and float pictures as 8 bits per channel, alpha kept or flattened.

// Brings the pixels into a form the target stores; null when that fails.
FreeImageBitmap PreparePixels(FreeImageBitmap source, FREE_IMAGE_FORMAT sourceFormat, const ImageFormat& target);
