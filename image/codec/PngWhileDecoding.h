#pragma once

#include <optional>

#include "common/Outcome.h"
#include "common/OutputFile.h"
#include "common/Progress.h"
#include "common/SourceFile.h"
#include "image/ImageFormats.h"

// A PNG that is only made smaller is scaled band by band while libpng
// inflates and unfilters the next band: the decode and the filter run side
// by side and the whole decoded picture is never held, nor its memory
// first touched. The pixels, metadata and profile are those of FreeImage's
// load prepared for the target and scaled whole. None where this way does
// not apply (a target that keeps transparency for a picture that has some,
// an icon, 16 bits or fewer than 8 per sample, interlacing), or for a file
// it does not take or cannot decode, which then goes through FreeImage's
// load, whose outcome is the conversion's.
std::optional<Outcome> ConvertPngWhileDecoding(const SourceFile& file, int width, unsigned cores,
                                               const ImageFormat& target, OutputFile& output,
                                               const ProgressObserver& progress);
