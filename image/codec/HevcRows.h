#pragma once

#include <libheif/heif.h>

// libheif's own libde265 decoder gives each HEVC picture one thread. Most
// encoders (x265, which heif-enc runs, among them) write a picture's rows of
// blocks so that each row can be decoded once the row above is two blocks
// ahead; libde265 does that on as many threads as it is given. This decoder
// is libheif's, with those threads.

// Has the context's HEVC pictures decoded by libde265 on up to `threads`
// threads each, shared between the pictures decoded at once (the tiles of a
// grid). The pixels are those of libheif's own decoder. The context must not
// outlive the process's static objects.
void DecodeHevcRowsOnThreads(heif_context* context, unsigned threads);
