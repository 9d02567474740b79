#include "audio/codec/FfmpegLibrary.h"

#include <iterator>
#include <optional>

#include <dlfcn.h>

namespace
{
// The libraries of the versions whose headers this was built with, each
// after those it needs.
const char* const kLibraries[] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

// The libraries stay loaded for the rest of the process: the table points
// into them.
std::optional<FfmpegFunctions> Load()
{
    void* handles[std::size(kLibraries)];
    for (std::size_t i = 0; i < std::size(kLibraries); ++i)
        if (!(handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL)))
            return std::nullopt;
    bool complete = true;
    const auto find = [&](const char* name) -> void* {
        for (void* handle : handles)
            if (void* symbol = dlsym(handle, name))
                return symbol;
        complete = false;
        return nullptr;
    };
    FfmpegFunctions functions{};
#define QUARBO_FFMPEG_FIND(name) functions.name = reinterpret_cast<decltype(functions.name)>(find(#name));
    QUARBO_FFMPEG_FUNCTIONS(QUARBO_FFMPEG_FIND)
#undef QUARBO_FFMPEG_FIND
    if (!complete)
        return std::nullopt;
    return functions;
}
} // namespace

const FfmpegFunctions* Ffmpeg()
{
    static const std::optional<FfmpegFunctions> loaded = Load();
    return loaded ? &*loaded : nullptr;
}
