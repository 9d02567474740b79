#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/FreeImageInclude.h"
#include "image/ImageFormats.h"

// Windows icons: one file holding the same picture at several sizes, each a
// square, from which the system and browsers pick the one that fits.

// The sides an icon whose largest image is `largest` holds: that one, then
// every smaller standard side, largest first.
std::vector<unsigned> IconSides(unsigned largest);

// The icon file of these square 32-bit images (sides up to 256), in their
// order, each stored as a 32-bit bitmap with its mask, which every reader of
// icons takes. (A PNG entry would be smaller, but FreeImage writes an opaque
// picture as a PNG without alpha, which icon readers need not accept.) None
// when an image is not a square 32-bit bitmap.
std::optional<std::vector<std::uint8_t>> IconFileBytes(const std::vector<FIBITMAP*>& images);
