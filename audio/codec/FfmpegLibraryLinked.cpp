/*
 * Fills one static table with the addresses of the linked FFmpeg functions; the result is never
 * null.
 */
#include "audio/codec/FfmpegLibrary.h"

const FfmpegFunctions* Ffmpeg()
{
#define QUARBO_FFMPEG_LINKED(name) &::name,
    static const FfmpegFunctions linked{QUARBO_FFMPEG_FUNCTIONS(QUARBO_FFMPEG_LINKED)};
#undef QUARBO_FFMPEG_LINKED
    return &linked;
}
