#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/codec/FreeImageBitmap.h"
#include "image/codec/ImageHeader.h"

// An icon file made from one picture: each of its standard sides scaled
// from the picture itself.

// The icon file of the picture at `width` x `height`: that size on a square
// of its longer side, and every smaller standard side, each scaled from the
// picture itself so that the small ones are as sharp as the filter makes them.
std::optional<std::vector<std::uint8_t>> MakeIcon(FreeImageBitmap picture, Orientation orientation, int width,
                                                  int height, unsigned cores);
