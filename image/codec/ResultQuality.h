#pragma once

#include "common/SourceFile.h"
#include "image/FreeImageInclude.h"
#include "image/ImageFormats.h"

// The quality a lossy result is written at. A JPEG source is written again
// at the quality it was saved at, estimated from its tables, so that a photo
// only scaled down keeps what detail it had, up to 95: above that the files
// grow fast for no visible gain. Any other source is written at 90, above
// FreeImage's and libwebp's default of 75, whose blocks and smearing show in
// the fine detail of photos.
int ResultQuality(FREE_IMAGE_FORMAT sourceFormat, const SourceFile& file);

// The target with the quality its lossy writers take in their flags.
ImageFormat AtQuality(ImageFormat target, int quality);
