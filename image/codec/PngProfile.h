#pragma once

#include <optional>

#include "image/codec/ColourProfile.h"
#include "image/codec/ImageHeader.h"

// The ICC profile of a PNG's iCCP chunk, read with libpng from the file's
// first bytes up to its pixels. FreeImage's PNG reader leaves that chunk out,
// although its writer writes one. None when the file has none, is not a PNG
// or libpng refuses it.
std::optional<ColourProfile> ReadPngProfile(const ReadAt& read);
