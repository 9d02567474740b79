#pragma once

#include <optional>
#include <vector>

#include "common/Outcome.h"
#include "common/OutputFile.h"
#include "common/Progress.h"
#include "common/SourceFile.h"
#include "image/FreeImageInclude.h"
#include "image/ImageFormats.h"
#include "image/codec/FreeImageBitmap.h"

// A JPEG that is only made smaller is scaled band by band, in its first
// pass, while libjpeg decodes the next band: the decode and the filter run
// side by side and the whole decoded photo is never held. The pixels and
// metadata are those of FreeImage's load scaled whole. None where this way
// does not apply, or for a file it does not take, which then goes through
// FreeImage's load.
std::optional<Outcome> ConvertJpegWhileDecoding(const SourceFile& file, int width, unsigned cores,
                                                const ImageFormat& target, OutputFile& output,
                                                const ProgressObserver& progress);

// Everything FreeImage's JPEG loader puts on a bitmap but the pixels (size,
// resolution, EXIF and the other metadata, the colour profile), from the
// markers before the first scan, and any `late` ones met after it put before
// it: its header-only load of the whole file would decode every scan of a
// progressive one. None when the markers are not found within a sane length.
FreeImageBitmap JpegHeaderBitmap(const SourceFile& file, int flags, const std::vector<BYTE>& late = {});
