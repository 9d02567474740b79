#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

// The FFmpeg functions the sound reader calls, reached through one table.
// Debian's FFmpeg brings some 110 shared libraries of its own (TLS, video
// encoders, X11), and loading them took about 57 ms of every worker's start,
// photos included; so on Linux they are loaded only for a sound that may need
// them. The Windows build links its small FFmpeg in.
#define QUARBO_FFMPEG_FUNCTIONS(X)                                                                                     \
    X(av_dict_free)                                                                                                    \
    X(av_dict_get)                                                                                                     \
    X(av_dict_set)                                                                                                     \
    X(av_find_best_stream)                                                                                             \
    X(av_frame_alloc)                                                                                                  \
    X(av_frame_free)                                                                                                   \
    X(av_frame_unref)                                                                                                  \
    X(av_free)                                                                                                         \
    X(av_freep)                                                                                                        \
    X(av_log_set_level)                                                                                                \
    X(av_malloc)                                                                                                       \
    X(av_packet_alloc)                                                                                                 \
    X(av_packet_free)                                                                                                  \
    X(av_packet_unref)                                                                                                 \
    X(av_read_frame)                                                                                                   \
    X(av_rescale_q)                                                                                                    \
    X(avcodec_alloc_context3)                                                                                          \
    X(avcodec_free_context)                                                                                            \
    X(avcodec_open2)                                                                                                   \
    X(avcodec_parameters_to_context)                                                                                   \
    X(avcodec_receive_frame)                                                                                           \
    X(avcodec_send_packet)                                                                                             \
    X(avformat_alloc_context)                                                                                          \
    X(avformat_close_input)                                                                                            \
    X(avformat_find_stream_info)                                                                                       \
    X(avformat_open_input)                                                                                             \
    X(avio_alloc_context)                                                                                              \
    X(avio_context_free)

struct FfmpegFunctions
{
#define QUARBO_FFMPEG_POINTER(name) decltype(&::name) name;
    QUARBO_FFMPEG_FUNCTIONS(QUARBO_FFMPEG_POINTER)
#undef QUARBO_FFMPEG_POINTER
};

// FFmpeg's functions, loaded by the first call; null when its libraries
// cannot be loaded, as in a worker that has given up opening files without
// loading them first.
const FfmpegFunctions* Ffmpeg();
