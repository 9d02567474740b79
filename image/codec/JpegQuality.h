#pragma once

#include <optional>

#include "image/codec/ImageHeader.h"

// The quality (1 to 100) a JPEG was saved at, estimated from its
// quantisation tables as ImageMagick estimates it: the tables' sums are
// compared with those of libjpeg's standard tables scaled at each quality,
// and the estimate is the highest quality whose tables are no finer than the
// file's. Exact for files written through libjpeg's quality setting, the
// nearest quality for cameras' own tables. None when the file has no tables
// before its first scan.
std::optional<int> EstimateJpegQuality(const ReadAt& read);
