#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/Outcome.h"
#include "common/OutputFile.h"
#include "common/Progress.h"
#include "image/ImageFormats.h"
#include "image/codec/ColourProfile.h"
#include "image/codec/FreeImageBitmap.h"

// Writing a result into the output the program started, with its colour
// profile or turned into sRGB.

// The bytes as the whole output, completed; false when any write failed.
bool SaveBytes(const std::vector<std::uint8_t>& bytes, OutputFile& output);

// The finished picture written as `target`, from the writing stage on, on
// up to `cores` cores (0: all of them) where the writer can use them; a
// null picture (scaling failed) ends as one that cannot be resized.
Outcome SaveScaled(FreeImageBitmap image, const std::optional<ColourProfile>& profile, const ImageFormat& target,
                   unsigned cores, OutputFile& output, const ProgressObserver& progress);
