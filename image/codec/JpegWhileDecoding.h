#pragma once

#include <optional>

#include "common/Outcome.h"
#include "common/OutputFile.h"
#include "common/Progress.h"
#include "common/SourceFile.h"
#include "image/ImageFormats.h"

// A JPEG that is only made smaller is scaled band by band, in its first
// pass, while libjpeg decodes the next band: the decode and the filter run
// side by side and the whole decoded photo is never held. The pixels and
// metadata are those of FreeImage's load scaled whole. None where this way
// does not apply, or for a file it does not take, which then goes through
// FreeImage's load.
std::optional<Outcome> ConvertJpegWhileDecoding(const SourceFile& file, int width, unsigned cores,
                                                const ImageFormat& target, OutputFile& output,
                                                const ProgressObserver& progress);
